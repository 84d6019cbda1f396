#pragma once
// A re-entrant critical region: its holder may enter again; others wait without a time limit.
// For data that the GUI thread and the loaders share, never for the audio thread.
//
// The holder is an execution: a thread, or work that runs on a stack of its own and may go on
// on another thread (the editor's question fiber, platform/ui/question_fiber.h). A region that
// such work entered stays the work's while it is suspended and wherever it is resumed, so the
// thread that finishes it leaves the region in the work's name; the thread that started it
// holds nothing once the work is suspended.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform::sys {

// Who holds regions: one per thread, and one per stack of work that runs on it for a while.
struct execution {
    // Regions this execution holds, each counted once (changed only by the execution itself).
    unsigned regions_held = 0;
};

// The execution the calling code runs in.
execution& current_execution() noexcept;
// From now on (until the next call) code on this thread runs as the given execution, or as the
// thread itself for null; returns the one before. The stack that switches to its work calls
// it on every switch, on whatever thread it runs.
execution* run_as(execution* work) noexcept;
// Whether the calling execution holds a region now.
inline bool holds_a_region() noexcept { return current_execution().regions_held > 0; }

class critical_region {
public:
    critical_region() = default;
    ~critical_region() = default;
    critical_region(const critical_region&) = delete;
    critical_region& operator=(const critical_region&) = delete;

    void enter() noexcept;
    bool try_enter() noexcept;
    void leave() noexcept;

    // Names kept for scoped_lock and the standard guards.
    void lock() noexcept { enter(); }
    bool try_lock() noexcept { return try_enter(); }
    void unlock() noexcept { leave(); }

    // Whether the calling execution holds the region; whether any does.
    bool held_here() const noexcept;
    bool is_held() const noexcept { return holder_.load(std::memory_order_acquire) != nullptr; }

private:
    bool take(execution& self) noexcept;

    std::atomic<execution*> holder_{nullptr};
    unsigned depth_ = 0;  // the holder's alone
    // Waiters sleep here; a leave wakes them only when one waits.
    std::atomic<unsigned> waiting_{0};
    std::mutex wait_lock_;
    std::condition_variable freed_;
};

} // namespace platform::sys
