#pragma once
#include <string>

namespace platform {

// Writes the text as one line to the system console (standard error here).
void console_log(const std::string& text);

} // namespace platform
