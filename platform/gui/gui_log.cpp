#include "gui/gui_log.h"

#include <atomic>

namespace platform::gui {

namespace {
std::atomic<log_hook> current_hook{nullptr};
}

void set_log_hook(log_hook hook) noexcept { current_hook.store(hook); }

void log_message(const std::string& message) {
    if (const log_hook hook = current_hook.load()) hook(message);
}

} // namespace platform::gui
