#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {
constexpr uint64_t k_multi_channel_counts[render_buffers::first_single] = {9, 9, 9, 18, 1, 1, 9, 9, 2};
}

uint64_t render_buffers::channels_of(uint32_t index) noexcept {
    if (index < first_single) return k_multi_channel_counts[index];
    if (index == level_curves) return level_curve_count;
    if (index == level_voice || index == level_mix) return 9;
    return 1;
}

render_buffers::render_buffers(uint64_t frames) : level_changes_(frames) {
    for (uint32_t i = 0; i < set_count; ++i) sets_[i] = std::make_unique<memory::buffers<float>>(frames, channels_of(i));
}

render_buffers::~render_buffers() = default;

void render_buffers::resize(uint64_t frames) {
    if (get_frames() >= frames) return;
    for (auto& set : sets_) set->resize(frames);
    level_changes_.resize(frames);
}

} // namespace dsp::sampler
