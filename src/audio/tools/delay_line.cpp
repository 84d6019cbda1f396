#include "audio/tools/delay_line.h"

#include <algorithm>
#include <new>

#include "base/err/exception.h"

namespace audio {

delay_line::~delay_line() {
    delete pending_.exchange(nullptr);
    delete retired_.exchange(nullptr);
    delete current_;
}

void delay_line::collect() noexcept {
    delete retired_.exchange(nullptr, std::memory_order_acq_rel);
}

void delay_line::reserve(uint64_t frames, uint32_t channels) noexcept {
    collect();
    if (frames == 0 || channels == 0) return;
    const uint32_t keep = std::max(channels, get_channels());
    if (frames <= get_reserved_frames() && keep <= reserved_channels_.load(std::memory_order_acquire)) return;
    ring* made = nullptr;
    try {
        made = new ring(frames, keep);
    } catch (const std::bad_alloc&) {
        err::log(
            "delay_line::reserve() cannot make a ring of the frames asked for; the delay keeps its length",
            err::log_level_error, err::log_file_and_console);
        return;
    }
    reserved_frames_.store(frames, std::memory_order_release);
    reserved_channels_.store(keep, std::memory_order_release);
    channels_.store(keep, std::memory_order_release);
    // A ring the block has not taken yet was never read: it goes here.
    delete pending_.exchange(made, std::memory_order_acq_rel);
    // The block may have retired its ring meanwhile.
    collect();
}

void delay_line::set_size(uint64_t frames, uint32_t channels) noexcept {
    if (frames != get_reserved_frames() || channels != reserved_channels_.load(std::memory_order_acquire)) {
        // Exactly this size: a smaller ring replaces a larger one too.
        reserved_frames_.store(0, std::memory_order_release);
        reserved_channels_.store(0, std::memory_order_release);
        channels_.store(channels, std::memory_order_release);
        reserve(frames, channels);
    }
    set_delay(frames);
}

void delay_line::process(float* const* buffers, uint64_t n, uint32_t channels) noexcept {
    // A new ring is taken only once the old one has a place to wait for the writer.
    if (pending_.load(std::memory_order_acquire) != nullptr) {
        ring* expected = nullptr;
        if (retired_.compare_exchange_strong(expected, current_, std::memory_order_acq_rel)) {
            current_ = pending_.exchange(nullptr, std::memory_order_acq_rel);
            applied_ = ~uint64_t(0);
            write_ = 0;
        }
    }
    if (current_ == nullptr || n == 0 || channels == 0) return;
    const uint64_t size = current_->frames;
    const uint64_t d = std::min(get_delay(), size);
    if (d != applied_) {
        // A new length starts from silence: nothing written before counts as history.
        applied_ = d;
        filled_ = 0;
    }
    if (d == 0) return;
    const uint32_t used = std::min(channels, current_->channels);
    for (uint32_t c = 0; c < used; ++c) {
        float* samples = buffers[c];
        float* history = current_->data.data() + uint64_t(c) * size;
        uint64_t w = write_;
        uint64_t r = (write_ + size - d) % size;
        uint64_t filled = filled_;
        for (uint64_t i = 0; i < n; ++i) {
            const float in = samples[i];
            // The frame written d frames ago, read before this one is written (d may be the
            // whole ring).
            samples[i] = filled >= d ? history[r] : 0.0f;
            history[w] = in;
            if (++w == size) w = 0;
            if (++r == size) r = 0;
            if (filled < d) ++filled;
        }
    }
    write_ = (write_ + n) % size;
    filled_ = std::min(filled_ + n, d);
}

} // namespace audio
