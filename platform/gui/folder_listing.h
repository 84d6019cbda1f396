#pragma once
// A folder's entries as the drawn file dialog lists them: sub-folders and regular files, by
// the kind readdir gives or, for links and unknown kinds, by stat of the name (a link counts
// as what it points to). FIFOs, devices, sockets and dangling links are left out, and nothing
// is ever opened but the folder itself, so no entry can block the reading. Hidden names
// (a leading dot) are left out too. Folders come first, each group sorted by name without
// case (then by bytes); names are kept as bytes, whatever their encoding.
#include <cstddef>
#include <string>
#include <vector>

namespace platform::gui {

struct folder_entry {
    std::string name;
    bool folder = false;
};

struct folder_listing {
    bool readable = false;
    std::string error;                // why not, when not readable
    std::vector<folder_entry> entries;
    bool truncated = false;           // more than max_entries: the first ones read are listed
};

inline constexpr std::size_t max_listed_entries = 200000;

folder_listing list_folder(const std::string& path);

// "a/b" from folder "a" and name "b" ("/b" in the root).
std::string join_path(const std::string& folder, const std::string& name);
// The folder that holds the path ("/" for the root and its children).
std::string parent_of(const std::string& path);
// The path without "." and ".." steps, doubled or trailing slashes (lexically: no link is read).
std::string normal_path(const std::string& path);

} // namespace platform::gui
