#include "gui/ticks.h"

#include <ctime>

namespace platform::gui {

namespace {

tick_source g_source = nullptr;
void* g_user = nullptr;

} // namespace

int32_t current_ticks() noexcept {
    if (g_source) return g_source(g_user);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

void set_tick_source(tick_source source, void* user) noexcept {
    g_source = source;
    g_user = source ? user : nullptr;
}

} // namespace platform::gui
