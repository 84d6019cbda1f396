#pragma once
// A re-entrant critical region: its holder may enter again; others wait without a time limit.
// For data that the GUI thread and the loaders share, never for the audio thread.
//
// The holder is an execution (sys/execution.h): a thread, or work that runs on a stack of its
// own and may go on on another thread (the editor's question fiber). A region that such work
// entered stays the work's while it is suspended and wherever it is resumed, so the thread that
// finishes it leaves the region in the work's name; the thread that started it holds nothing
// once the work is suspended.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "sys/execution.h"

namespace platform::sys {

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
