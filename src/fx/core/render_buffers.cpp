#include "fx/core/render_buffers.h"

#include <new>

namespace memory {

buffers::buffers(std::size_t frames, std::size_t channels)
    : frames_(frames), channels_(channels), stride_(stride_for(frames)),
      allocated_(block_size_for(frames, channels)), block_(static_cast<unsigned char*>(::operator new(allocated_))) {
    build_table();
}

buffers::~buffers() { ::operator delete(block_); }

void buffers::resize(std::size_t frames) {
    const std::size_t needed = block_size_for(frames, channels_);
    if (needed > allocated_) {
        auto* fresh = static_cast<unsigned char*>(::operator new(needed));
        ::operator delete(block_);
        block_ = fresh;
        allocated_ = needed;
    }
    frames_ = frames;
    stride_ = stride_for(frames);
    build_table();
}

void buffers::build_table() noexcept {
    const auto after_table = reinterpret_cast<std::uintptr_t>(block_ + sizeof(float*) * channels_);
    const std::uintptr_t first = (after_table + 15) & ~std::uintptr_t{15};
    float** t = table();
    for (std::size_t c = 0; c < channels_; ++c) t[c] = reinterpret_cast<float*>(first + c * stride_);
}

} // namespace memory

namespace dsp::sampler {

render_buffers::render_buffers(std::size_t frames) {
    for (std::size_t i = 0; i < set_count; ++i) sets_[i] = std::make_unique<memory::buffers>(frames, set_channels[i]);
    for (auto& single : singles_) single = std::make_unique<memory::buffers>(frames, 1);
}

void render_buffers::resize(std::size_t frames) {
    if (get_frame_count() >= frames) return;
    // Set 3 tells the frame count, so it grows last: a failed allocation on the way leaves
    // the old count standing, never one that some buffer does not have.
    for (auto& single : singles_) single->resize(frames);
    for (std::size_t i = 0; i < set_count; ++i)
        if (i != 3) sets_[i]->resize(frames);
    sets_[3]->resize(frames);
}

} // namespace dsp::sampler
