#include "script/lua_call_meter.h"

#include <chrono>

namespace corvath {

int64_t lua_call_meter::now_ns() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void lua_call_meter::start(const lua_limits& limits) noexcept {
    limit_ = limits.instructions;
    spent_ = 0;
    until_clock_ = clock_interval;
    min_work_ = limits.instructions / 20;
    const double seconds = limits.seconds > 0.0 ? limits.seconds : 0.0;
    // Far beyond any call when the limit is absurdly large.
    deadline_ns_ = now_ns() + (seconds < 1.0e6 ? int64_t(seconds * 1.0e9) : int64_t(1.0e15));
    reason_ = stop_reason::none;
    active_ = true;
}

bool lua_call_meter::spend(int64_t units) noexcept {
    if (reason_ != stop_reason::none) return false;
    spent_ += units > 0 ? units : 0;
    if (spent_ > limit_) {
        reason_ = stop_reason::budget;
        return false;
    }
    until_clock_ -= units;
    if (until_clock_ <= 0) {
        until_clock_ = clock_interval;
        if (spent_ >= min_work_ && now_ns() >= deadline_ns_) {
            reason_ = stop_reason::time;
            return false;
        }
    }
    return true;
}

} // namespace corvath
