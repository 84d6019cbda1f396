#pragma once
// A path that names an item of the local disk which existed when the path was made, with the
// facts learnt then: valid, folder, hidden. On this platform the item's absolute POSIX path
// is its identity: every spelling of one path ("//a/b", "/a/b/") is stored as "/a/b", and two
// paths are equal when those texts are. Symbolic links are the aliases; they are followed
// only where an operation says so (resolve_file_path, the parent of a child path, the folder
// of the has_* tests, every element of a walk but the last).
#include <cstdint>
#include <string>

#include "base/strings/tokenizer.h"
#include "base/tools/date_time.h"

namespace files {

class filepath {
public:
    static constexpr uint32_t flag_valid = 1;
    static constexpr uint32_t flag_folder = 2;
    static constexpr uint32_t flag_hidden = 4;

    // The empty path: not valid, no name.
    filepath() = default;
    // The item at a POSIX path; a relative path counts from the working folder. An element
    // "." or "..", a NUL character, an empty text or a missing item throw a file_path error.
    explicit filepath(const std::string& posix_path);
    // The item that name names below parent; name may hold several "/"-separated elements.
    filepath(const filepath& parent, const std::string& name);
    // Walks the tokenizer's remaining tokens below parent, one element per token.
    filepath(const filepath& parent, strings::tokenizer tokens);

    // Learns the facts again; throws for an item that no longer exists.
    void update_file_info();

    bool is_valid() const noexcept { return flags_ & flag_valid; }
    bool is_folder() const noexcept { return flags_ & flag_folder; }
    bool is_hidden() const noexcept { return flags_ & flag_hidden; }
    uint32_t get_flags() const noexcept { return flags_; }
    const std::string& get_name() const noexcept { return name_; }

    // True for a symbolic link; false for the empty path.
    bool is_alias() const;
    // The item's own modification time (a link's, not its target's), local time.
    tools::date_time last_modified() const;
    // The POSIX path of a valid path, else empty.
    std::string get_path() const { return is_valid() ? path_ : std::string(); }
    // The enclosing folder; the empty path for "/".
    filepath parent() const;
    // Valid, and an item (or a link, dangling or not) is at the path now.
    bool exists() const;

    // These answer false for an invalid path and turn every error into false.
    bool has_file(const std::string& name) const;
    bool has_sub_folder(const std::string& name) const;
    bool has_item(const std::string& name) const;
    bool has_child(const std::string& name) const;

    friend bool operator==(const filepath& a, const filepath& b) noexcept { return a.path_ == b.path_; }
    void swap(filepath& other) noexcept;

private:
    // The child element below this path, which must be a valid folder path already resolved.
    filepath element(const std::string& name) const;
    // The child of one element, resolving this path first when it is a link.
    filepath walk(strings::tokenizer tokens) const;

    std::string path_;
    std::string name_;
    uint32_t flags_ = 0;
};

// The target of a symbolic link, every link on the way followed. Throws
// cannot_resolve_file for anything else, a dangling link or a loop.
filepath resolve_file_path(const filepath& path);

// The "/"-separated names from folder down to item; empty when item is not below folder, is
// folder itself, or folder is not valid.
std::string get_relative_path(const filepath& folder, const filepath& item);

} // namespace files
