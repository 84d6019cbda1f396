#include "sys/execution.h"

#include <cstdlib>

namespace platform::sys {

namespace {

thread_local execution t_thread;
thread_local execution* t_work = nullptr;
std::atomic<std::size_t> g_slots_taken{0};

} // namespace

// Out of line: work on a stack of its own may go on on another thread, where the thread's
// variables are others; every call looks them up again.
[[gnu::noinline]] execution& current_execution() noexcept { return t_work ? *t_work : t_thread; }

[[gnu::noinline]] execution* run_as(execution* work) noexcept {
    execution* before = t_work;
    t_work = work;
    return before;
}

std::size_t take_local_slot() noexcept {
    const std::size_t slot = g_slots_taken.fetch_add(1, std::memory_order_relaxed);
    // A fixed number for the process, known at build time: more is a programming error.
    if (slot >= execution::local_slots) std::abort();
    return slot;
}

} // namespace platform::sys
