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

namespace {

int64_t nanoseconds_of(double seconds) noexcept {
    const double s = seconds > 0.0 ? seconds : 0.0;
    // Far beyond any call when the limit is absurdly large.
    return s < 1.0e6 ? int64_t(s * 1.0e9) : int64_t(1.0e15);
}

} // namespace

lua_shared_budget::lua_shared_budget(const lua_limits& limits) noexcept
    : left_(limits.instructions), deadline_ns_(lua_call_meter::now_ns() + nanoseconds_of(limits.seconds)) {}

lua_limits lua_shared_budget::narrowed(const lua_limits& own) const noexcept {
    const double seconds_left = double(deadline_ns_ - lua_call_meter::now_ns()) / 1.0e9;
    lua_limits l;
    l.instructions = own.instructions < left_ ? own.instructions : left_;
    if (l.instructions < 0) l.instructions = 0;
    l.seconds = own.seconds < seconds_left ? own.seconds : seconds_left;
    if (l.seconds < 0.0) l.seconds = 0.0;
    return l;
}

void lua_shared_budget::spend(int64_t units, bool stopped) noexcept {
    left_ -= units > 0 ? units : 0;
    if (stopped) stopped_ = true;
}

bool lua_shared_budget::is_spent() const noexcept {
    return stopped_ || left_ <= 0 || lua_call_meter::now_ns() >= deadline_ns_;
}

} // namespace corvath
