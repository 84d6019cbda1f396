#pragma once
// Tests of names and relative paths read from files (URLs, package directories): such a text
// must never lead out of the folder it is placed in.
#include <string>

namespace files {

// One item name: not empty, not "." or "..", no "/" or "\" and no NUL.
bool is_plain_name(const std::string& name) noexcept;
// Every element, split at "/" and "\", stays where it is: no "." or "..", no NUL. Leading,
// doubled and trailing separators do not count.
bool stays_inside_folder(const std::string& relative_path) noexcept;

} // namespace files
