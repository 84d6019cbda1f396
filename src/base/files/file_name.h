#pragma once
// A file name split into base name and extension (after the last "."), for type tests and
// for names made from other names.
#include <string>

namespace files {

class file_name {
public:
    // Takes the part after the last "/" or "\" of a name or path.
    explicit file_name(const std::string& name_or_path);

    const std::string& get_file_name() const noexcept { return file_name_; }
    const std::string& get_base_name() const noexcept { return base_name_; }
    const std::string& get_extension() const noexcept { return extension_; }

    // Unless the extension already is this one (ASCII case ignored), the whole name becomes the
    // base name and this the extension: "song.wav" with "ogg" gives "song.wav.ogg".
    void ensure_extension(const std::string& extension);
    // The file name from base name and extension.
    void rebuild();

private:
    std::string file_name_;
    std::string base_name_;
    std::string extension_;
};

} // namespace files

namespace strings {

// Cuts the text at its last "." (the dot too); a text without a dot stays as it is.
void remove_extension(std::string& text);

} // namespace strings
