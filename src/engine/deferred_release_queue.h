#pragma once
// The project's queue of samples whose release is put off: a voice that ends hands its
// sample over instead of freeing it in the middle of a render, and the project's block
// releases what has waited the cache time. A flush releases everything at once.
#include <atomic>
#include <cstdint>

namespace dsp::sampler {

class deferred_release_queue {
public:
    explicit deferred_release_queue(uint64_t delay_ms) noexcept;
    deferred_release_queue(const deferred_release_queue&) = delete;
    deferred_release_queue& operator=(const deferred_release_queue&) = delete;
    ~deferred_release_queue();

    // How long a sample waits, in ms (the setting "rf-hdd cache time").
    uint64_t get_delay() const noexcept { return delay_ms_.load(std::memory_order_relaxed); }
    void set_delay(uint64_t delay_ms) noexcept { delay_ms_.store(delay_ms, std::memory_order_relaxed); }

    // Audio thread, once per block after the layers have rendered: brings the clock up to
    // now and releases what is due by it.
    void release_due() noexcept;
    // Releases everything queued, due or not: resets and teardown.
    void flush() noexcept;

    // Host time in ms at construction or at the last release_due; 32 bits, so it wraps.
    uint32_t get_clock() const noexcept { return clock_ms_; }
    static uint32_t now_ms() noexcept;

private:
    std::atomic<uint64_t> delay_ms_;
    uint32_t clock_ms_;
};

} // namespace dsp::sampler
