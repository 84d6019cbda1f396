#include "engine/engine_locks.h"

#ifndef NDEBUG

#include <cstddef>

#include "base/err/assert.h"

namespace dsp::sampler {

namespace {

// The ranks this thread holds, in the order taken.
struct held_ranks {
    static constexpr std::size_t capacity = 32;
    lock_rank ranks[capacity];
    std::size_t count = 0;

    bool holds(lock_rank rank) const noexcept {
        for (std::size_t i = 0; i < count; ++i)
            if (ranks[i] == rank) return true;
        return false;
    }
    bool below(lock_rank rank) const noexcept {
        for (std::size_t i = 0; i < count; ++i)
            if (ranks[i] >= rank) return false;
        return true;
    }
    void push(lock_rank rank) noexcept {
        const bool lock_nesting_within_capacity = count < capacity;
        CORVATH_ASSERT(lock_nesting_within_capacity);
        ranks[count++] = rank;
    }
};

thread_local held_ranks t_held;

} // namespace

void note_lock_waited_for(lock_rank rank, bool reentrant) noexcept {
    if (!(reentrant && t_held.holds(rank))) {
        const bool lock_taken_in_order = t_held.below(rank);
        CORVATH_ASSERT(lock_taken_in_order);
    }
    t_held.push(rank);
}

void note_lock_tried(lock_rank rank) noexcept { t_held.push(rank); }

void note_lock_released(lock_rank rank) noexcept {
    // Releases come in reverse as a rule; the last entry of the rank is the one to drop.
    for (std::size_t i = t_held.count; i-- > 0;) {
        if (t_held.ranks[i] != rank) continue;
        for (std::size_t j = i + 1; j < t_held.count; ++j) t_held.ranks[j - 1] = t_held.ranks[j];
        --t_held.count;
        return;
    }
}

bool holds_lock_rank(lock_rank rank) noexcept { return t_held.holds(rank); }

} // namespace dsp::sampler

#endif
