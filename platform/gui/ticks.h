#pragma once
// The toolkit's millisecond clock: one source for every timer and double-click test. Times are
// signed 32-bit and wrap; compare them only through differences (ticks_between), never by size.
// Tests replace the source with a fake clock.
#include <cstdint>

namespace platform::gui {

// Milliseconds of the monotonic clock (or of the installed source), truncated to 32 bits.
int32_t current_ticks() noexcept;

// The time from `from` to `to` in wrapping 32-bit arithmetic: correct across the 2^31 wrap as
// long as the two lie less than 2^31 ms apart.
constexpr int32_t ticks_between(int32_t from, int32_t to) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Replaces the clock (GUI thread; null restores the monotonic clock).
using tick_source = int32_t (*)(void* user);
void set_tick_source(tick_source source, void* user) noexcept;

} // namespace platform::gui
