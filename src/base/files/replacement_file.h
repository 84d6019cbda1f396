#pragma once
// The one way a finished file takes another's place: the bytes go to a new hidden file beside
// the target, which is renamed onto it only once it is whole, so the target is always either
// its old self or the whole new file.
#include <string>

namespace files {

class replacement_file {
public:
    // Makes a new empty file with an unused short name beside target (mode 0666 less the
    // umask). When none can be made, is_open() is false and errno says why.
    explicit replacement_file(std::string target);
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;
    // Removes the new file unless it took the target's place.
    ~replacement_file();

    bool is_open() const noexcept { return !path_.empty(); }
    const std::string& get_path() const noexcept { return path_; }
    const std::string& get_target() const noexcept { return target_; }

    // Renames the new file onto the target; false, with errno set, when it cannot.
    bool replace_target() noexcept;

    // The hidden name beside target's, short whatever the target's length, so that a name
    // near the system's limit still has room for it.
    static std::string hidden_prefix(const std::string& target);

private:
    std::string target_;
    std::string path_;
    bool replaced_ = false;
};

} // namespace files
