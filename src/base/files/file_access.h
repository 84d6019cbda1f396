#pragma once
// The virtual folders: "/"-separated URLs whose first element names a root ("com.files.home",
// "com.files.base", "com.files.audio", a library's guid...). Projects, presets and sample
// references store these, so they stay valid when the user folder moves or a library is
// installed elsewhere. One object per process maps them to paths, files and folders, and back.
//
// Every URL stays inside its root: elements "." and "..", and NUL characters, are refused
// before anything on disk is touched. Aliases (symbolic links) on the way are followed, as
// the user made them; walks through trees follow at most five of them in a row.
#include <mutex>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/library_list.h"
#include "base/memory/data.h"

namespace files {

// Receives the files that file_access::search_file finds.
class search_callback {
public:
    virtual ~search_callback() = default;
    // The URL of one file found.
    virtual void found(const std::string& url) = 0;
};

class file_access {
public:
    // Libraries home and quick links that are not valid leave their root unserved. The audio
    // folder ("audio files" in home) is made when missing (unless make_audio_folder is false: a
    // missing one is then left unserved); a file of that name in the way throws
    // folder_not_found.
    // libraries may be null (no library installed) and must outlive this object.
    file_access(const filepath& base, const filepath& home, const filepath& libraries_home,
                const filepath& quick_link_1, const filepath& quick_link_2, const filepath& quick_link_3,
                const library_list* libraries, bool make_audio_folder = true);
    ~file_access();
    file_access(const file_access&) = delete;
    file_access& operator=(const file_access&) = delete;

    // The existing item; the empty path for a first element that names no root or library.
    // Anything else that fails throws error::file_access_error.
    filepath get_file_reference_for_url(const std::string& url) const;
    // The file opened for reading; null where get_file_reference_for_url gives the empty path.
    memory::intrusive_ptr<hdd_file> get_file_for_url(const std::string& url) const;
    // The whole file; null when there is no file or it is empty.
    memory::data_ptr read_url_data(const std::string& url) const;
    // The folder, made with every missing folder on the way; the empty path on failure (told
    // on the console). Only a missing volume below "com.files.root/volumes" throws.
    filepath get_folder_for_url(const std::string& url) const;
    bool url_exists(const std::string& url) const noexcept;

    static bool is_main_url(const std::string& url);
    static bool is_root_url(const std::string& url);
    // A root name, or the guid of a valid installed library.
    bool is_known_root(const std::string& text) const;
    // "com.files.addon/<name>", "com.files.root/<first>", or the known first element; else empty.
    std::string get_url_root(const std::string& url) const;
    // The URL of an existing item; "com.files.root" and its POSIX path when no root holds it.
    std::string get_url_for_file(const filepath& path) const;

    // The next or previous file below root_url whose extension is in the ":"-separated list
    // (an empty list takes every file), wrapping around; empty when there is none. Folders
    // are walked in name order, ASCII case ignored.
    std::string get_next_url(const std::string& root_url, const std::string& current_url,
                             const std::string& extensions) const;
    std::string get_previous_url(const std::string& root_url, const std::string& current_url,
                                 const std::string& extensions) const;

    // The child name of the first folder that has it; the empty path otherwise.
    filepath find_file_in_folder_urls(const std::string& first_folder_url,
                                      const std::string& second_folder_url,
                                      const std::string& name) const noexcept;
    // Reports every file of that name in the folder's tree.
    void search_file(const std::string& folder_url, const std::string& name, search_callback& callback) const;

private:
    struct location;
    struct alias_entry {
        std::string url;
        filepath folder;
    };
    class stepper;

    // Where the first element leads, and from which element the rest goes on.
    location locate(const std::vector<std::string>& elements) const;
    // The item the URL names; the empty path when it names no root. Throws as it comes.
    filepath resolve(const std::string& url) const;
    const std::vector<alias_entry>& get_alias_list() const;
    void scan_aliases(const filepath& folder, const std::string& url, int depth) const;
    void search_tree(const filepath& folder, const std::string& url, const std::string& name, int depth,
                     search_callback& callback) const;

    filepath base_;
    filepath home_;
    filepath libraries_home_;
    filepath audio_;
    mutable std::vector<alias_entry> alias_list_;
    mutable std::once_flag alias_list_built_;
    filepath quick_links_[3];
    const library_list* libraries_;
};

} // namespace files
