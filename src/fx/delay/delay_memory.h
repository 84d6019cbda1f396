#pragma once
// The rings of one delay module: a fixed number of channels of equal length. The length only
// grows, and never on the audio thread: the module sizes it for its settings when the rate is
// set and when a chunk is loaded; a block that needs more (a slower tempo, a longer time set
// while playing) asks for it, clamps its delays to what there is, and a worker task shared by
// all delays allocates the larger memory. The next block installs it with an atomic exchange
// (it starts silent) and the worker frees the old one.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/memory/intrusive_ptr.h"

namespace dsp::sampler {

class delay_memory {
public:
    // Not on the audio thread: channels x frames of silence (at least one frame).
    delay_memory(uint32_t channels, uint64_t frames);
    delay_memory(const delay_memory&) = delete;
    delay_memory& operator=(const delay_memory&) = delete;
    ~delay_memory();

    uint32_t channels() const noexcept { return channels_; }
    // Frames per channel of the installed memory.
    uint64_t frames() const noexcept { return frames_; }
    float* channel(uint32_t c) noexcept { return data_ + uint64_t(c) * frames_; }
    const float* channel(uint32_t c) const noexcept { return data_ + uint64_t(c) * frames_; }

    // Not on the audio thread: at least `frames` per channel now; grown memory is silent.
    // True when the memory was replaced; false when it was long enough or the allocation
    // failed (logged; the old memory stays).
    bool reserve(uint64_t frames) noexcept;
    // Zero-fills every channel.
    void clear() noexcept;
    // Zero-fills the first `frames` of every channel (clamped to the length).
    void clear_front(uint64_t frames) noexcept;
    // Exchanges the memories of two modules of one type; allocates and frees nothing.
    void swap(delay_memory& other) noexcept;

    // ---- audio thread ----
    // Installs memory the worker has grown since the last call: true when it did, and the
    // rings are then silent and as long as frames() says.
    bool install_grown() noexcept;
    // The same for lines that run at the memory's full length, the first `used` channels
    // keeping what they hold: each line is copied oldest first to the start of its longer one
    // and its write position (positions[c]) moves to the old length. The copy is the only
    // work, a few channels of the old length once per growth.
    bool install_grown(uint64_t* positions, uint32_t used) noexcept;
    // The block needs `frames` per channel and has fewer: the worker is asked to grow the memory
    // (once per size); allocates nothing and never waits.
    void request(uint64_t frames) noexcept;
    // A request is outstanding: the worker has not yet delivered what was asked.
    bool is_growing() const noexcept;

    struct block;
    struct exchange;

private:
    void adopt(block* b) noexcept;

    uint32_t channels_;
    uint64_t frames_ = 0;
    float* data_ = nullptr;
    block* current_ = nullptr;
    memory::intrusive_ptr<exchange> exchange_;
};

// Test hook: waits (polling, at most timeout_ms) until the worker has nothing queued.
bool wait_for_delay_memory_worker(uint32_t timeout_ms);

} // namespace dsp::sampler
