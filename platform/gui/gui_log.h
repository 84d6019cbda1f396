#pragma once
// The toolkit logs through a hook that the editor sets; without one it stays silent.
#include <string>

namespace platform::gui {

using log_hook = void (*)(const std::string& message);

void set_log_hook(log_hook hook) noexcept;
void log_message(const std::string& message);

} // namespace platform::gui
