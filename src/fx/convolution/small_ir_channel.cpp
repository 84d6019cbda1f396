#include "fx/convolution/small_ir_channel.h"

#include <algorithm>
#include <cstring>

#include "fx/convolution/ir_spectrum.h"

namespace dsp::sampler {

namespace {
// Keeps silent input out of the denormal range inside the transforms.
constexpr float input_offset = 1e-20f;
} // namespace

small_ir_channel::small_ir_channel()
    : input_(0, block_frames), accumulator_(0, block_frames, 0), output_(256, block_frames, latency),
      deferred_(&input_, &accumulator_, &output_, block_frames) {}

void small_ir_channel::prepare(uint64_t length) {
    if (length == 0) return;
    prepared_ = false;
    partition_count_ = (length + block_size_ - 1) / block_size_;
    allocate();
    fft_.init();
    prepared_ = true;
}

void small_ir_channel::allocate() {
    input_block_.reserve(block_size_);
    accumulator_.resize(partition_count_);
    input_.resize(partition_count_);
    clear();
}

void small_ir_channel::clear() noexcept {
    input_block_.zero();
    fill_position_ = 0;
    accumulator_.clear();
    output_.clear();
    input_.clear();
    deferred_.stop();
    block_complete_ = false;
}

void small_ir_channel::reset() noexcept {
    if (prepared_ && partition_count_ != 0) clear();
}

uint64_t small_ir_channel::push_input(const float* input, uint64_t n) noexcept {
    if (!input_block_.data()) return n;
    const uint64_t t = std::min(n, slice_frames - fill_position_ % slice_frames);
    float* block = input_block_.data() + fill_position_;
    for (uint64_t i = 0; i < t; ++i) block[i] = input[i] + input_offset;
    fill_position_ += t;
    if (fill_position_ == block_size_) {
        fill_position_ = 0;
        block_complete_ = true;
    }
    return t;
}

bool small_ir_channel::fits(const ir_spectrum* spectrum) noexcept {
    if (spectrum->partition_count() <= partition_count_ && spectrum->block_size() == block_size_) return true;
    refused_blocks_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void small_ir_channel::process_block(const ir_spectrum* spectrum) noexcept {
    if (!prepared_ || !spectrum || spectrum->partition_count() == 0) return;
    if (fits(spectrum)) {
        deferred_.start(input_block_.data(), spectrum, 0, spectrum->partition_count());
        deferred_.transform_input(fft_);
        deferred_.advance(1, fft_);
    }
    // A refused block still finishes the slot, so the earlier blocks' products are heard.
    deferred_.finish_block(fft_);
    block_complete_ = false;
}

void small_ir_channel::crossfade_half(const ir_spectrum* spectrum, bool rising, uint64_t slot) noexcept {
    float* window = fft_.get_buffer(0);
    const float* x = input_block_.data();
    for (uint64_t i = 0; i < block_size_; ++i) {
        const float rise = float(i) / float(block_size_);
        window[i] = x[i] * (rising ? rise : 1.0f - rise);
    }
    input_.push_block(window);
    input_.transform_newest(unsigned(log2n_), fft_);
    const float* input_spectrum = input_.slot(input_.write_index());
    float* product = fft_.get_buffer(1);
    for (uint64_t p = 0; p < spectrum->partition_count(); ++p) {
        std::memcpy(product, input_spectrum, std::size_t(fft_size_) * sizeof(float));
        real_fft::multiply_spectra(spectrum->block(p), product, uint32_t(block_size_));
        accumulator_.accumulate(slot + p, product);
    }
}

void small_ir_channel::crossfade_ir(const ir_spectrum* old_spectrum, const ir_spectrum* new_spectrum) noexcept {
    if (!prepared_ || !old_spectrum || !new_spectrum) return;
    if (old_spectrum->partition_count() == 0 || new_spectrum->partition_count() == 0) return;
    if (fits(old_spectrum) && fits(new_spectrum)) {
        const uint64_t slot = accumulator_.current_slot();
        crossfade_half(old_spectrum, false, slot);
        crossfade_half(new_spectrum, true, slot);
    }
    accumulator_.finish_slot(output_, unsigned(log2n_), fft_);
    block_complete_ = false;
}

void small_ir_channel::advance_deferred() noexcept {
    if (prepared_) deferred_.advance_deferred(4, fft_);
}

void small_ir_channel::pull_output(float* destination, uint64_t n) noexcept { output_.read(destination, n); }

void small_ir_channel::process(const float* input, float* output, uint64_t n, const ir_spectrum* spectrum,
                               float start_gain, float end_gain) noexcept {
    // The transforms were planned by prepare; an unprepared unit only drains its ring.
    if (prepared_) {
        uint64_t left = n;
        const float* in = input;
        while (left) {
            const uint64_t t = push_input(in, left);
            if (block_complete_) process_block(spectrum);
            if (fill_position_ % slice_frames == 0) advance_deferred();
            in += t;
            left -= t;
        }
    }
    output_.read_ramped(output, n, start_gain, end_gain);
}

} // namespace dsp::sampler
