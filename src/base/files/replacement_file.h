#pragma once
// The one way a finished file takes another's place: the bytes go to a new hidden file beside
// the target, which is renamed onto it only once it is whole, so the target is always either
// its old self or the whole new file.
//
// Only a regular file or a missing one is replaced, and it keeps its mode. A symbolic link is
// followed to the file it names (a dangling link to the missing file), so the link stays a
// link. A device, pipe or socket is never renamed onto: the bytes are gathered in a hidden file
// in the temporary folder and written through to it in one pass. A folder is refused (EISDIR).
#include <sys/types.h>

#include <string>

namespace files {

class replacement_file {
public:
    // Makes a new empty file with an unused short name beside the file the target names (mode
    // 0666 less the umask until it takes the target's place). When none can be made, or the
    // target's name is too long for its folder, is_open() is false and errno says why.
    explicit replacement_file(std::string target);
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;
    // Removes the new file unless it took the target's place.
    ~replacement_file();

    bool is_open() const noexcept { return !path_.empty(); }
    // Where the caller writes the new bytes.
    const std::string& get_path() const noexcept { return path_; }
    // The target as given.
    const std::string& get_target() const noexcept { return target_; }
    // The target is a device, pipe or socket: replace_target writes the bytes through to it.
    bool writes_through() const noexcept { return through_; }

    // Puts the new bytes in the target's place: renamed onto the file (with the replaced file's
    // mode), or written through. False, with errno set, when it cannot (a pipe that nobody reads
    // gives ENXIO).
    bool replace_target() noexcept;

    // The hidden name beside target's, short whatever the target's length, so that a name
    // near the system's limit still has room for it.
    static std::string hidden_prefix(const std::string& target);

    // The file that writing to path changes: links followed (a dangling link to the file it
    // names); path itself when it names nothing or no link.
    static std::string followed_path(const std::string& path);

private:
    bool make_hidden_file(const std::string& prefix);
    bool write_through() noexcept;

    std::string target_;
    // The file renamed onto (links followed), or the device written through.
    std::string destination_;
    std::string path_;
    bool through_ = false;
    bool keeps_mode_ = false;
    mode_t mode_ = 0;
    bool replaced_ = false;
};

} // namespace files
