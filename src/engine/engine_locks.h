#pragma once
// The engine's, the project's and the mixer's locks, each with its place in the one lock
// order of the engine: an edit that takes several takes them outermost first. Debug builds
// check the order on every waiting acquisition: each thread keeps the ranks it holds, and a
// lock ranked at or below one already held aborts with "lock_taken_in_order". A try never
// waits, so it cannot close a cycle and is only recorded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "base/sync/locks.h"
#include "base/sync/ticket_lock.h"

namespace dsp::sampler {

enum class lock_rank : uint8_t {
    engine_outer = 10,
    engine_process,
    engine_midi,
    engine_parameter,
    engine_section,
    project_outer = 20,
    project_process,
    project_midi,
    project_parameter,
    project_section,
    // The project's automation items: a source value and a control's change take it inside
    // the process, parameter or outer lock, then reach the mixer's.
    project_automation,
    // A layer's own locks. The render holds the layer lock shared for its block; the
    // automation lock may take the learn lock and the zone lock inside it, never the other way.
    layer = 50,
    layer_automation,
    layer_learn,
    layer_zone,
    layer_host_queue,
    layer_keyboard,
    layer_preview,
    // The mixer's edits: taken before the mixer lock, never by the block.
    mixer_edit = 59,
    // After the layers': a layer's render looks its channels up and writes into them while it
    // holds its layer lock.
    mixer = 60,
};

#ifndef NDEBUG
inline constexpr bool lock_order_checked = true;
// A critical section may be entered again by its holder whatever it took since.
void note_lock_waited_for(lock_rank rank, bool reentrant) noexcept;
void note_lock_tried(lock_rank rank) noexcept;
void note_lock_released(lock_rank rank) noexcept;
// Whether this thread holds a lock of the rank (tests count what is done under a lock).
bool holds_lock_rank(lock_rank rank) noexcept;
#else
inline constexpr bool lock_order_checked = false;
inline void note_lock_waited_for(lock_rank, bool) noexcept {}
inline void note_lock_tried(lock_rank) noexcept {}
inline void note_lock_released(lock_rank) noexcept {}
inline bool holds_lock_rank(lock_rank) noexcept { return false; }
#endif

class ranked_spin_lock {
public:
    explicit ranked_spin_lock(lock_rank rank) noexcept : rank_(rank) {}
    ranked_spin_lock(const ranked_spin_lock&) = delete;
    ranked_spin_lock& operator=(const ranked_spin_lock&) = delete;

    void lock() noexcept {
        note_lock_waited_for(rank_, false);
        lock_.lock();
    }
    bool try_lock() noexcept {
        if (!lock_.try_lock()) return false;
        note_lock_tried(rank_);
        return true;
    }
    void unlock() noexcept {
        note_lock_released(rank_);
        lock_.unlock();
    }
    bool is_locked() const noexcept { return lock_.is_locked(); }
    lock_rank get_rank() const noexcept { return rank_; }

private:
    synchronization::spin_lock lock_;
    const lock_rank rank_;
};

class ranked_section {
public:
    explicit ranked_section(lock_rank rank) noexcept : rank_(rank) {}
    ranked_section(const ranked_section&) = delete;
    ranked_section& operator=(const ranked_section&) = delete;

    void enter() noexcept {
        note_lock_waited_for(rank_, true);
        section_.enter();
    }
    bool try_enter() noexcept {
        if (!section_.try_enter()) return false;
        note_lock_tried(rank_);
        return true;
    }
    void leave() noexcept {
        note_lock_released(rank_);
        section_.leave();
    }
    void lock() noexcept { enter(); }
    bool try_lock() noexcept { return try_enter(); }
    void unlock() noexcept { leave(); }

    // 1 while some thread holds the section.
    uint8_t is_busy() const noexcept { return section_.is_busy(); }
    lock_rank get_rank() const noexcept { return rank_; }

private:
    synchronization::critical_section section_;
    const lock_rank rank_;
};

// The ticket reader-writer lock of layers and zone lists, with its rank. Shared turns are
// checked like exclusive ones: a reader waiting behind a writer can close a cycle as well.
class ranked_ticket_lock {
public:
    explicit ranked_ticket_lock(lock_rank rank) noexcept : rank_(rank) {}
    ranked_ticket_lock(const ranked_ticket_lock&) = delete;
    ranked_ticket_lock& operator=(const ranked_ticket_lock&) = delete;

    void lock() noexcept {
        note_lock_waited_for(rank_, false);
        lock_.lock();
    }
    bool try_lock() noexcept {
        if (!lock_.try_lock()) return false;
        note_lock_tried(rank_);
        return true;
    }
    void unlock() noexcept {
        note_lock_released(rank_);
        lock_.unlock();
    }
    void lock_shared() noexcept {
        note_lock_waited_for(rank_, false);
        lock_.lock_shared();
    }
    void unlock_shared() noexcept {
        note_lock_released(rank_);
        lock_.unlock_shared();
    }
    lock_rank get_rank() const noexcept { return rank_; }

private:
    synchronization::ticket_lock lock_;
    const lock_rank rank_;
};

// A shared turn held for a scope.
class shared_hold {
public:
    explicit shared_hold(ranked_ticket_lock& lock) noexcept : lock_(lock) { lock_.lock_shared(); }
    ~shared_hold() { lock_.unlock_shared(); }
    shared_hold(const shared_hold&) = delete;
    shared_hold& operator=(const shared_hold&) = delete;

private:
    ranked_ticket_lock& lock_;
};

template <class Lock>
using ranked_hold = synchronization::scoped_lock<Lock>;

// A copy of a list that a lock of the block's guards: the copy's room is made before the lock,
// so that the hold is a copy and never an allocation.
template <class Lock, class T>
std::vector<T> copy_under(Lock& lock, const std::vector<T>& from) {
    std::vector<T> copy;
    for (;;) {
        std::size_t count = 0;
        {
            ranked_hold<Lock> hold(lock);
            count = from.size();
            if (count <= copy.capacity()) {
                copy.assign(from.begin(), from.end());
                return copy;
            }
        }
        copy.reserve(count + 4);
    }
}

// Appends under the lock, which the block takes too: a list that needs more room grows outside
// it, and the hold covers only the copy into the grown list.
template <class Lock, class T>
void push_outside_growth(Lock& lock, std::vector<T>& list, const T& item) {
    std::vector<T> grown;
    for (;;) {
        std::size_t needed = 0;
        {
            ranked_hold<Lock> hold(lock);
            if (list.size() < list.capacity()) {
                list.push_back(item);
                return;
            }
            if (grown.capacity() > list.size()) {
                grown.assign(list.begin(), list.end());
                grown.push_back(item);
                list.swap(grown);
                break;
            }
            needed = list.size();
        }
        grown.clear();
        grown.reserve(std::max<std::size_t>(16, 2 * needed));
    }
    // The old storage is freed here, after the hold.
}

// Locks taken in the order given and released in reverse, also when an error passes: the
// engine's and the project's "all locks".
template <class... Locks>
class ordered_hold {
public:
    explicit ordered_hold(Locks&... locks) noexcept : locks_(locks...) {
        std::apply([](Locks&... each) { (each.lock(), ...); }, locks_);
    }
    ~ordered_hold() { release<sizeof...(Locks)>(); }
    ordered_hold(const ordered_hold&) = delete;
    ordered_hold& operator=(const ordered_hold&) = delete;

private:
    template <std::size_t Left>
    void release() noexcept {
        if constexpr (Left > 0) {
            std::get<Left - 1>(locks_).unlock();
            release<Left - 1>();
        }
    }

    std::tuple<Locks&...> locks_;
};

} // namespace dsp::sampler
