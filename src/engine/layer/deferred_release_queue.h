#pragma once
// The project's queue of samples whose release is put off: a voice that ends hands its
// sample over instead of freeing it in the middle of a render, and the project's block
// releases what has waited the cache time. A flush releases everything at once.
//
// Producers (the threads that render layers) push under a spin lock. There is one consumer:
// the project's block pops without waiting, and a flush from another thread takes the
// consumer lock, which the block only tries (it skips its turn rather than wait). The block
// never clears sample data itself: a sample that only the queue still holds moves to a
// second ring, and collect(), off the audio thread, frees its pages.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "base/containers/fifo_stack.h"
#include "sys/spin_lock.h"
#include "voice/sample_release_target.h"

namespace dsp::sampler {

// A sample waiting for its release: one reference and one use of the source, and the time
// in ms (of the queue's 64-bit clock) from which on it may go.
class cleanup_sample {
public:
    cleanup_sample() noexcept = default;
    cleanup_sample(audio::audio_sample_source* sample, uint64_t release_time_ms) noexcept;
    cleanup_sample(const cleanup_sample& other) noexcept : cleanup_sample(other.sample_, other.release_time_ms_) {}
    cleanup_sample(cleanup_sample&& other) noexcept;
    cleanup_sample& operator=(cleanup_sample other) noexcept;
    ~cleanup_sample() { reset(); }

    audio::audio_sample_source* get_sample() const noexcept { return sample_; }
    uint64_t get_release_time() const noexcept { return release_time_ms_; }
    bool empty() const noexcept { return sample_ == nullptr; }
    // Gives the reference and the use back.
    void reset() noexcept;

private:
    audio::audio_sample_source* sample_ = nullptr;
    uint64_t release_time_ms_ = 0;
};

class deferred_release_queue final : public sample_release_target {
public:
    static constexpr std::size_t default_capacity = 64000;
    // Host time in ms; 32 bits, so it wraps after about 49.7 days.
    using clock_function = uint32_t (*)() noexcept;

    // Allocates both rings; not on the audio thread.
    explicit deferred_release_queue(uint64_t delay_ms, std::size_t capacity = default_capacity,
                                    clock_function clock = &now_ms);
    deferred_release_queue(const deferred_release_queue&) = delete;
    deferred_release_queue& operator=(const deferred_release_queue&) = delete;
    ~deferred_release_queue();

    // How long a sample waits, in ms (the setting "rf-hdd cache time").
    uint64_t get_delay() const noexcept { return delay_ms_.load(std::memory_order_relaxed); }
    void set_delay(uint64_t delay_ms) noexcept { delay_ms_.store(delay_ms, std::memory_order_relaxed); }

    // Any rendering thread: queues the sample with release time delay + clock. A full ring
    // throws Container::error::fifo_stack_overflow and leaves the sample's counts as they were.
    void push(audio::audio_sample_source* sample) override;

    // Audio thread, once per block after the layers have rendered: brings the clock up to
    // now and releases, in queue order, what is due by it, up to the first record that is not.
    void release_due() noexcept;
    // Releases everything queued, due or not, and clears what only the queue held: resets
    // and teardown, not the audio thread.
    void flush() noexcept;
    // Off the audio thread: clears the data of samples that release_due let go of and that
    // nobody has taken up since.
    void collect() noexcept;

    // The clock: ms of host time, extended past the 32-bit wrap.
    uint64_t get_clock() const noexcept { return clock_ms_.load(std::memory_order_relaxed); }
    std::size_t capacity() const noexcept { return ring_.capacity(); }
    std::size_t size() const noexcept { return ring_.size() + (head_.empty() ? 0 : 1); }
    std::size_t pending_clears() const noexcept { return clears_.size(); }

    static uint32_t now_ms() noexcept;

private:
    void read_clock() noexcept;
    // Consumer side, under the consumer lock.
    template <class Due>
    void release_while(Due due, bool clear_here) noexcept;
    bool release_head(bool clear_here) noexcept;
    static void clear_if_unused(cleanup_sample& record) noexcept;

    std::atomic<uint64_t> delay_ms_;
    Container::fifo_stack<cleanup_sample> ring_;
    platform::sys::spin_lock push_lock_;
    platform::sys::spin_lock consumer_lock_;
    clock_function clock_;
    uint32_t last_host_ms_;
    std::atomic<uint64_t> clock_ms_{0};
    cleanup_sample head_;
    // Released by the block, waiting for collect() to clear their data.
    Container::fifo_stack<cleanup_sample> clears_;
    platform::sys::spin_lock clears_lock_;
};

} // namespace dsp::sampler
