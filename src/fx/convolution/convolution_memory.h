#pragma once
// Memory of the convolution engines: 16-byte aligned float arrays sized in 64 bits, and the
// hand-over of shared impulse data whose last reference falls on the audio thread, so that it
// is freed on another thread instead of there.
#include <atomic>
#include <cstdint>

#include "base/memory/reference_counter.h"

namespace dsp::sampler {

// A float array on a 16-byte boundary. allocate throws std::bad_alloc (also when the byte
// count would not fit in 64 bits) and leaves the old array in place when it does.
class aligned_floats {
public:
    aligned_floats() noexcept = default;
    explicit aligned_floats(uint64_t count) { allocate(count); }
    aligned_floats(const aligned_floats&) = delete;
    aligned_floats& operator=(const aligned_floats&) = delete;
    ~aligned_floats();

    // A zeroed array of count floats in place of the old one (count 0 frees it).
    void allocate(uint64_t count);
    // Grows to at least count floats; a smaller count keeps the array. Contents are not kept.
    void reserve(uint64_t count);
    void zero() noexcept;
    void swap(aligned_floats& other) noexcept;

    float* data() const noexcept { return data_; }
    uint64_t size() const noexcept { return size_; }

private:
    float* data_ = nullptr;
    uint64_t size_ = 0;
};

// a × b for sizes, throwing std::bad_alloc where the product would wrap.
uint64_t checked_size(uint64_t a, uint64_t b);

class reclaimer;

// Shared impulse data (spectra, staged impulses): counted by atomic adds; the holder that
// drops the last reference destroys it, or hands it to a reclaimer when it runs on the audio thread.
class reclaimable : public memory::reference_counter_ex {
public:
    reclaimable() noexcept = default;
    reclaimable(const reclaimable&) = delete;
    reclaimable& operator=(const reclaimable&) = delete;
    virtual ~reclaimable() = default;

private:
    friend class reclaimer;
    reclaimable* next_reclaimed_ = nullptr;
};

// Collects objects handed over by a real-time thread and destroys them when collect runs on
// another thread. hand_over is lock-free and allocates nothing (the objects link themselves).
class reclaimer {
public:
    reclaimer() noexcept = default;
    reclaimer(const reclaimer&) = delete;
    reclaimer& operator=(const reclaimer&) = delete;
    ~reclaimer() { collect(); }

    void hand_over(const reclaimable* object) noexcept;
    // Destroys everything handed over so far; returns how many objects. Not on the audio thread.
    uint64_t collect() noexcept;
    bool empty() const noexcept { return head_.load(std::memory_order_acquire) == nullptr; }

private:
    std::atomic<reclaimable*> head_{nullptr};
};

// Drops one reference to object (which may be null); at the last one the object goes to the
// reclaimer when there is one and is destroyed here otherwise.
void release_reference(const reclaimable* object, reclaimer* to) noexcept;

} // namespace dsp::sampler
