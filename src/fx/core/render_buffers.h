#pragma once
// The render scratch of one thread: every buffer a voice render or an effect needs during a
// block, made before the block at the largest block size, so nothing is allocated while
// rendering. Each rendering thread owns one and passes it down; it is never shared.
#include <array>
#include <cstdint>
#include <memory>

#include "base/memory/buffers.h"
#include "fx/core/level_change_log.h"

namespace dsp::sampler {

class render_buffers {
public:
    // Sets by index; 9..46 are single-channel.
    enum set_index : uint32_t {
        scratch_0 = 0,
        scratch_1 = 1,
        scratch_2 = 2,
        voice_samples = 3,   // the voice render's sample buffers (18 channels)
        pitch_curve = 4,     // a voice's pitch curve
        amplitude_curve = 5, // a voice's amplitude curve
        factor_curve = 6,    // channel 0: a voice's second amplitude curve
        effect_curves = 7,   // modulation and coefficient curves of the effect being processed
        pan_gains = 8,       // a voice's pan curve split into left and right gain curves
        first_single = 9,
        // After the single-channel sets: the levels that move in a block, a gain and a pan per
        // frame each (the layer's, a section's and its alternate's, those they make together,
        // and a voice's own: level_curve_count channels), a voice that hears a level of its own
        // rendered apart, and its part as the next write finds it.
        level_curves = first_single + 38,
        level_voice,
        level_mix,
    };
    static constexpr uint32_t level_curve_count = 24;
    static constexpr uint32_t single_count = 38;
    static constexpr uint32_t set_count = level_mix + 1;
    static_assert(level_curves == first_single + single_count);

    explicit render_buffers(uint64_t frames);
    render_buffers(const render_buffers&) = delete;
    render_buffers& operator=(const render_buffers&) = delete;
    ~render_buffers();

    // Grows every set to the frame count; never shrinks. Allocates: not on the audio thread.
    void resize(uint64_t frames);

    uint64_t get_frames() const noexcept { return sets_[voice_samples]->size(); }
    memory::buffers<float>& get(uint32_t index) const noexcept { return *sets_[index]; }
    memory::buffers<float>& operator[](uint32_t index) const noexcept { return get(index); }
    // Single-channel buffer i (0..37), set first_single + i.
    float* single(uint32_t i) const noexcept { return sets_[first_single + i]->get(0); }

    static uint64_t channels_of(uint32_t index) noexcept;

    // The level changes of the layer whose block runs on this thread.
    level_change_log& level_changes() noexcept { return level_changes_; }

private:
    std::array<std::unique_ptr<memory::buffers<float>>, set_count> sets_;
    level_change_log level_changes_;
};

} // namespace dsp::sampler
