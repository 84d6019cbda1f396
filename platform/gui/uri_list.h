#pragma once
// The text/uri-list form that drops and the clipboard carry files in: one URI a line, CR LF
// between lines (a bare LF is taken too), lines starting with '#' are comments. Only file URIs
// become paths; other schemes are left out. The bytes come from other programs, so the reader
// takes a bounded amount and refuses a URI whose escapes are malformed or decode to a NUL.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_uri.h"

namespace platform::gui {

// More than this is refused whole (a drop of thousands of files still fits).
inline constexpr std::size_t max_uri_list_bytes = 4u << 20;

// The POSIX paths of the file URIs in the list, in order. A file URI names a path on this
// machine: "file:///p", "file:/p" or "file://localhost/p" (any other host is left out).
std::vector<std::string> paths_from_uri_list(std::string_view text);

// One decoded path from one URI; false for other schemes, other hosts and bad escapes.
using ui::path_from_file_uri;

// The list for absolute paths, each as "file://" and the path with every byte outside the
// unreserved set and '/' percent-escaped; lines end with CR LF.
std::string uri_list_from_paths(const std::vector<std::string>& paths);

} // namespace platform::gui
