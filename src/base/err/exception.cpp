#include "base/err/exception.h"

#include <atomic>

namespace err {

namespace {
std::atomic<log_hook> g_log_hook{nullptr};
}

exception::exception(const std::string& message) : message_(message) {}
exception::~exception() = default;
logic_error::~logic_error() = default;
out_of_range::~out_of_range() = default;

runtime_error::runtime_error(const std::string& message) : exception(message) {
    log(message, runtime_error_log_level, runtime_error_log_targets);
}
runtime_error::~runtime_error() = default;
overflow_error::~overflow_error() = default;
underflow_error::~underflow_error() = default;

std::string with_error_id(const std::string& text, long long code) {
    return text + "\n error id: " + std::to_string(code);
}

void log(const std::string& message, int level, int targets) noexcept {
    if (log_hook hook = g_log_hook.load(std::memory_order_acquire)) {
        // Logging must never turn one error into another.
        try {
            hook(message, level, targets);
        } catch (...) {
        }
    }
}

void set_log_hook(log_hook hook) noexcept { g_log_hook.store(hook, std::memory_order_release); }
log_hook get_log_hook() noexcept { return g_log_hook.load(std::memory_order_acquire); }

} // namespace err
