#pragma once
// A voice's value that follows the instance's tempo: reference tempo / clock tempo. A tempo
// change glides to the new ratio over 128 frames instead of jumping; rendering evaluates the
// glide in chunks of at most 64 frames and interpolates inside them.
#include <cstdint>

#include "base/memory/quick_allocator.h"
#include "modulation/rendering_modifier.h"
#include "modulation/smoothed_value.h"

class media_synchronization;

namespace dsp::modifier {

class tempo_sync_modifier final : public rendering_modifier {
public:
    static constexpr uint64_t glide_frames = 128;
    static constexpr uint32_t chunk_frames = 64;

    // The clock outlives its voices' modulators (it belongs to the instance).
    tempo_sync_modifier(const media_synchronization& clock, double reference) noexcept;

    float get_value() const override { return value_.current; }
    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    CORVATH_POOLED_CLASS(tempo_sync_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    float ratio() const noexcept;
    void retarget() noexcept;

    const media_synchronization& clock_;
    double reference_;
    smoothed_value value_;
};

} // namespace dsp::modifier
