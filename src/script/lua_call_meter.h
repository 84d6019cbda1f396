#pragma once
// What one call into a Lua state may spend. The count hook spends the VM instructions it
// counted, and the sandbox's C functions spend their work in the same units before they do it
// (a pattern's steps, the bytes string.rep writes, a sort's comparisons), so time inside C is
// counted too. A deadline on the monotonic clock backs the count up; it is read at most once
// per hook period of spending, which costs nothing that matters.
//
// A call only runs out of time after it has done real work (a twentieth of its instruction
// budget): a short call that the system preempted past its deadline is no runaway script.
#include <cstdint>

namespace corvath {

struct lua_limits {
    int64_t instructions; // VM instructions, and the C functions' work in the same units
    double seconds;       // wall time of the call
};

class lua_call_meter {
public:
    enum class stop_reason { none, budget, time };
    // Units spent between two looks at the clock.
    static constexpr int64_t clock_interval = 1000;

    // A new call: nothing spent, the deadline limits.seconds from now.
    void start(const lua_limits& limits) noexcept;
    // The call is over; what is spent and whether it stopped stay readable.
    void finish() noexcept { active_ = false; }
    bool is_active() const noexcept { return active_; }
    // Spends units; false once the call is over its budget or past its deadline, and from then
    // on at every spend until the next start.
    bool spend(int64_t units) noexcept;

    bool is_stopped() const noexcept { return reason_ != stop_reason::none; }
    stop_reason get_stop_reason() const noexcept { return reason_; }
    int64_t get_spent() const noexcept { return spent_; }

    // The monotonic clock in nanoseconds (a vDSO read on Linux, no system call).
    static int64_t now_ns() noexcept;

private:
    int64_t limit_ = 0;
    int64_t spent_ = 0;
    int64_t until_clock_ = clock_interval;
    int64_t min_work_ = 0;
    int64_t deadline_ns_ = 0;
    stop_reason reason_ = stop_reason::none;
    bool active_ = false;
};

// What several calls may spend together (all the scripts of one panel load): each call runs
// under the smaller of its own limits and what is left here, and what it spends is taken from
// here. A call stopped under it spends it: the calls after it are stopped at once.
class lua_shared_budget {
public:
    // The deadline runs from now.
    explicit lua_shared_budget(const lua_limits& limits) noexcept;

    // A call's own limits narrowed to what is left.
    lua_limits narrowed(const lua_limits& own) const noexcept;
    void spend(int64_t units, bool stopped) noexcept;
    bool is_spent() const noexcept;
    int64_t get_left() const noexcept { return left_; }

private:
    int64_t left_;
    int64_t deadline_ns_;
    bool stopped_ = false;
};

} // namespace corvath
