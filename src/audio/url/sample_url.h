#pragma once
// The name of every sample a zone, an effect or the editor refers to: a root kind, a folder
// and a file name. Patch files, program chunks and presets store the text form; the audio
// pools and the missing-sample search work with the record.
#include <cstdint>
#include <string>

namespace files {
class filepath;
class file_access;
} // namespace files

namespace quendel::filez {

class sample_url {
public:
    // The roots a URL can start from; the values are stored in patch data.
    enum kind_type : int32_t {
        kind_empty = -1,    // no sample
        kind_absolute = 0,  // "/": an absolute file path
        kind_package = 1,   // "com.package.root": inside the sample packages of the libraries
        kind_audio = 2,     // "com.files.audio"
        kind_root = 3,      // "com.files.root"
        kind_home = 4,      // "com.files.home"
        kind_base = 5,      // "com.files.base"
        kind_qlink1 = 6,    // "com.files.qlink1"
        kind_qlink2 = 7,    // "com.files.qlink2"
        kind_qlink3 = 8,    // "com.files.qlink3"
        kind_addon = 9,     // "com.files.addon"
        kind_other = 10,    // any other first element (a library guid...), kept in the folder
    };

    // The empty URL: kind -1, no folder, no file name.
    sample_url() = default;
    // Parses the text form; a text that names no file throws err::runtime_error
    // "sample url cannot be interpreted: " followed by the text.
    explicit sample_url(const std::string& text);
    // The three values as they are.
    sample_url(int32_t kind, const std::string& folder, const std::string& file_name);
    // A path below a root of that kind: one leading "/" dropped, split at the last "/" or "\".
    sample_url(int32_t kind, const std::string& path);
    // The virtual URL that file access gives the real file; the empty URL when it gives none.
    sample_url(const files::filepath& path, const files::file_access& access);

    int32_t get_kind() const noexcept { return kind_; }
    const std::string& get_folder() const noexcept { return folder_; }
    const std::string& get_file_name() const noexcept { return file_name_; }
    bool empty() const noexcept { return kind_ == kind_empty; }

    // The text form: the kind's root prefix, the folder, "/" and the file name. The empty URL
    // (and a kind this system does not know) composes without a prefix.
    std::string to_string() const;

    // The same sample: equal kinds and both texts equal byte for byte.
    friend bool operator==(const sample_url& a, const sample_url& b) noexcept {
        return a.kind_ == b.kind_ && a.folder_ == b.folder_ && a.file_name_ == b.file_name_;
    }

private:
    void parse(const std::string& text);

    int32_t kind_ = kind_empty;
    std::string folder_;
    std::string file_name_;
};

} // namespace quendel::filez
