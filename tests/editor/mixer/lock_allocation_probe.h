#pragma once
// Counts the heap allocations this thread makes while it holds a lock of one rank (the editor
// test program's operator new asks the engine's lock bookkeeping, which Debug builds keep): a
// lock the audio thread takes is never held across an allocation. Defined beside the
// program's operator new (tests/editor/effects/delay_panels_allocation_probe.cpp).
#include <cstddef>

#include "engine/engine_locks.h"

namespace lock_allocation_test {

class lock_allocation_probe {
public:
    explicit lock_allocation_probe(dsp::sampler::lock_rank rank);
    ~lock_allocation_probe();
    lock_allocation_probe(const lock_allocation_probe&) = delete;
    lock_allocation_probe& operator=(const lock_allocation_probe&) = delete;

    // Release builds keep no record of the locks held.
    static constexpr bool available() { return dsp::sampler::lock_order_checked; }
    std::size_t count() const;
};

} // namespace lock_allocation_test
