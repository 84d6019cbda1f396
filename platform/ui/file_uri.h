#pragma once
// File URIs as other programs hand them over (drops, the clipboard, the desktop's file
// chooser): "file:///p", "file:/p" or "file://localhost/p", percent-escaped. The bytes come
// from outside, so a URI whose escapes are malformed or decode to a NUL is refused.
#include <string>
#include <string_view>

namespace platform::ui {

// One decoded path from one URI; false for other schemes, other hosts and bad escapes.
bool path_from_file_uri(std::string_view uri, std::string& path);

// "file://" and the absolute path with every byte outside the unreserved set and '/'
// percent-escaped.
std::string file_uri_from_path(std::string_view path);

} // namespace platform::ui
