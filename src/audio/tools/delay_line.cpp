#include "audio/tools/delay_line.h"

#include <algorithm>
#include <cstring>

#include "audio/tools/block_operations.h"
#include "base/err/assert.h"

namespace audio {

void buffers_fifo::push(const float* const* source, uint64_t offset, uint64_t _size, uint32_t channels) noexcept {
    CORVATH_ASSERT((size() + _size) <= max_size());
    for (uint64_t done = 0; done < _size;) {
        const uint64_t run = std::min(_size - done, max_size() - write_);
        for (uint32_t c = 0; c < channels; ++c)
            std::memcpy(buffers_[c] + write_, source[c] + offset + done, run * sizeof(float));
        write_ = (write_ + run) % max_size();
        done += run;
    }
    filled_ += _size;
}

void buffers_fifo::pop(float* const* destination, uint64_t offset, uint64_t _size, uint32_t channels) noexcept {
    CORVATH_ASSERT(size() >= _size);
    for (uint64_t done = 0; done < _size;) {
        const uint64_t run = std::min(_size - done, max_size() - read_);
        for (uint32_t c = 0; c < channels; ++c)
            std::memcpy(destination[c] + offset + done, buffers_[c] + read_, run * sizeof(float));
        read_ = (read_ + run) % max_size();
        done += run;
    }
    filled_ -= _size;
}

void delay_line::set_size(uint64_t frames, uint32_t channels) noexcept {
    if (frames == delay_ && channels == channels_) return;
    delay_ = frames;
    channels_ = channels;
    size_changed_ = true;
}

void delay_line::rebuild(uint32_t channels) {
    const uint32_t count = std::max(channels_, channels);
    fifo_.reset();
    if (delay_ != 0 && count != 0) fifo_.emplace(delay_, count);
    size_changed_ = false;
}

void delay_line::process(float* const* buffers, uint64_t n, uint32_t channels) {
    if (size_changed_ || (fifo_ && channels > fifo_->channels())) rebuild(channels);
    if (!fifo_ || n == 0 || channels == 0) return;
    if (!scratch_ || scratch_->count() < fifo_->channels() || scratch_->size() < n) {
        const uint64_t frames = std::max<uint64_t>(n, scratch_ ? scratch_->size() : 0);
        scratch_.reset();
        scratch_.emplace(frames, fifo_->channels());
    }

    const uint64_t missing = delay_ - fifo_->size();
    if (missing >= n) {
        fifo_->push(buffers, 0, n, channels);
        Audio::tools::clear_channels(buffers, n, channels);
        return;
    }
    // The history runs out inside this block: its first `missing` frames stay silent.
    if (missing != 0) fifo_->push(buffers, 0, missing, channels);
    delay_full(buffers, missing, n - missing, channels);
    if (missing != 0) Audio::tools::clear_channels(buffers, missing, channels);
}

// The fifo holds the whole delay: frames [offset, offset + n) of the buffers are delayed.
void delay_line::delay_full(float* const* buffers, uint64_t offset, uint64_t n, uint32_t channels) noexcept {
    float* const* scratch = scratch_->channels();
    if (delay_ >= n) {
        fifo_->pop(scratch, 0, n, channels);
        fifo_->push(buffers, offset, n, channels);
        for (uint32_t c = 0; c < channels; ++c) std::memcpy(buffers[c] + offset, scratch[c], n * sizeof(float));
        return;
    }
    fifo_->pop(scratch, 0, delay_, channels);
    fifo_->push(buffers, offset + n - delay_, delay_, channels);
    for (uint32_t c = 0; c < channels; ++c) {
        float* block = buffers[c] + offset;
        std::memmove(block + delay_, block, (n - delay_) * sizeof(float));
        std::memcpy(block, scratch[c], delay_ * sizeof(float));
    }
}

} // namespace audio
