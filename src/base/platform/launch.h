#pragma once
// Handing URLs and files to the desktop: xdg-open started with an argument vector, never
// through a shell, so no text can become a command.
#include <string>
#include <vector>

#include "base/files/filepath.h"

namespace platform {

// Opens the URL with the default handler; nothing for an empty text. A text that the opener
// would take for an option (a leading "-") or that holds a NUL is refused and logged.
void open_url(const std::string& url);
// A web address: "http://" and the text when it has no scheme, the text itself for http and
// https; any other scheme (file, a script, a custom handler) opens nothing and is logged.
// Nothing for an empty text.
void open_web_link(const std::string& address);
// Opens a valid path with its default application; nothing for an invalid path.
void open_file(const files::filepath& path);
// Shows a valid path in the file manager: a folder itself, anything else its folder.
void show_in_finder(const files::filepath& path);

// What starts the opener: the argument vector in, 0 or an error code out. Tests replace it so
// that nothing is really launched. Returns the launcher that was set before.
using launcher = int (*)(const std::vector<std::string>& argv);
launcher set_launcher(launcher replacement) noexcept;

} // namespace platform
