#pragma once
// Who runs the calling code: a thread, or work that runs on a stack of its own for a while and
// may go on on another thread (the editor's question fiber, platform/ui/question_fiber.h). The
// critical regions the code enters, and the execution-local values it keeps, are the
// execution's: work suspended on its stack keeps them wherever it is resumed, and the thread
// that ran it meanwhile has its own.
#include <array>
#include <atomic>
#include <cstddef>

namespace platform::sys {

struct execution {
    static constexpr std::size_t local_slots = 8;
    // Regions this execution holds, each counted once (changed only by the execution itself).
    unsigned regions_held = 0;
    std::array<void*, local_slots> locals{};
    // While work runs: the execution that runs it (a thread's, or other work it runs inside),
    // set by the stack that switches to the work at every switch. What nests across executions
    // (a host's call into the plug-in made inside the work's own call to the host) is walked
    // down through it.
    execution* beneath = nullptr;
};

// The execution the calling code runs in.
execution& current_execution() noexcept;
// From now on (until the next call) code on this thread runs as the given execution, or as the
// thread itself for null; returns the one before. The stack that switches to its work calls
// it on every switch, on whatever thread it runs.
execution* run_as(execution* work) noexcept;
// Whether the calling execution holds a region now.
inline bool holds_a_region() noexcept { return current_execution().regions_held > 0; }

// One of the few slots every execution has (execution::local_slots in all): for a pointer kept
// for the scope of some work, such as a pass that nested calls look up, which must stay the
// work's when it is suspended and resumed elsewhere. A thread_local would stay with the thread.
std::size_t take_local_slot() noexcept;

template <class T>
class execution_local {
public:
    execution_local() noexcept : slot_(take_local_slot()) {}
    T* get() const noexcept { return get_in(current_execution()); }
    T* get_in(const execution& in) const noexcept { return static_cast<T*>(in.locals[slot_]); }
    void set(T* value) const noexcept {
        current_execution().locals[slot_] = const_cast<void*>(static_cast<const void*>(value));
    }

private:
    std::size_t slot_;
};

} // namespace platform::sys
