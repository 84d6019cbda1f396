#pragma once
// The one way a finished file takes another's place: the bytes go to a new hidden file beside
// the target, which is renamed onto it only once it is whole, so the target is always either
// its old self or the whole new file.
//
// Only a regular file or a missing one is replaced, and it keeps its mode. A symbolic link is
// followed to the file it names (a dangling link to the missing file), so the link stays a
// link. A device, pipe or socket is never renamed onto: the bytes are gathered in a hidden file
// in the temporary folder and written through to it in one pass, or, for a writer that writes
// as it goes (devices_streamed), it is opened at once and written through write_stream. A
// folder is refused (EISDIR).
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace files {

class replacement_file {
public:
    enum device_writes {
        // The bytes for a device are gathered in the temporary folder, written at replace_target.
        devices_gathered,
        // A device is opened at once and written as the caller goes (write_stream).
        devices_streamed,
    };

    // Makes a new empty file with an unused short name beside the file the target names (mode
    // 0666 less the umask until it takes the target's place). When none can be made, or the
    // target's name is too long for its folder, is_open() is false and errno says why. With
    // devices_streamed a device, pipe or socket target is opened here instead, never waiting
    // for a reader: a pipe that nobody reads is refused at once (ENXIO), a socket too.
    explicit replacement_file(std::string target, device_writes devices = devices_gathered);
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;
    // Removes the new file unless it took the target's place; closes a streamed device.
    ~replacement_file();

    bool is_open() const noexcept { return !path_.empty() || stream_ >= 0; }
    // Where the caller writes the new bytes; empty for a streamed device.
    const std::string& get_path() const noexcept { return path_; }
    // The target as given.
    const std::string& get_target() const noexcept { return target_; }
    // The target is a device, pipe or socket: replace_target writes the bytes through to it, or
    // they go to it through write_stream.
    bool writes_through() const noexcept { return through_; }
    // The target is a device opened for write_stream.
    bool streams() const noexcept { return stream_ >= 0; }

    // Writes all the bytes to the streamed device, waiting while it takes none. False with
    // errno set when it cannot: EPIPE once the reader has gone (no SIGPIPE is raised), ECANCELED
    // once stop_descriptor (when not -1) has become readable, so that a wait for a reader that
    // reads nothing can be ended from another thread.
    bool write_stream(const void* data, std::size_t size, int stop_descriptor = -1) noexcept;

    // Puts the new bytes in the target's place: renamed onto the file (with the replaced file's
    // mode), or written through (a streamed device has them already and is closed). False, with
    // errno set, when it cannot (a pipe that nobody reads gives ENXIO).
    bool replace_target() noexcept;

    // Why a replacement of target failed with system_error, as a person can act on it: what
    // the target is where the system's words say less (a pipe that nobody reads, a missing
    // folder, a reader that closed its pipe), else the system's reason.
    static std::string reason(const std::string& target, int system_error);

    // Removes the new files of every replacement of the process still in the making: for a
    // program that has to end at once (_Exit), while another of its threads may be writing one.
    static void remove_unfinished() noexcept;

    // The hidden name beside target's, short whatever the target's length, so that a name
    // near the system's limit still has room for it.
    static std::string hidden_prefix(const std::string& target);

    // The file that writing to path changes: links followed (a dangling link to the file it
    // names); path itself when it names nothing or no link.
    static std::string followed_path(const std::string& path);

private:
    bool make_hidden_file(const std::string& prefix);
    bool write_through() noexcept;
    bool open_stream() noexcept;

    std::string target_;
    // The file renamed onto (links followed), or the device written through.
    std::string destination_;
    std::string path_;
    bool through_ = false;
    int stream_ = -1;
    bool keeps_mode_ = false;
    mode_t mode_ = 0;
    bool replaced_ = false;
};

} // namespace files
