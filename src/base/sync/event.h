#pragma once
// An event that threads wait for with a time-out in milliseconds.
#include <cstdint>

#include "sys/event.h"

namespace synchronization {

class event {
public:
    static constexpr uint32_t wait_forever = platform::sys::event::wait_forever;

    // Throws error::event_runtime_error when the event cannot be made.
    event();
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    // Sets flag bit 0 and wakes the waiters.
    void signal();
    // True when the event was set within the time-out; the wait clears the event.
    bool wait(uint32_t timeout_ms) noexcept { return event_.wait(timeout_ms); }

private:
    platform::sys::event event_;
};

} // namespace synchronization
