#pragma once
// Ramps: a value moved once from a start level to an end level along an envelope segment,
// then held at the end level. ramp_mod starts at once (fade-ins, the glide slide);
// delay_ramp_mod first holds the start level for a delay of whole frames (fade-outs), and
// starts moving on the frame it ends. A delayed ramp that arrives at exactly 0 stops running, which ends its
// voice at the sounding test.
#include <cstdint>

#include "base/memory/quick_allocator.h"
#include "modulation/rendering_modifier.h"

namespace dsp::modifier {

class ramp_mod final : public rendering_modifier {
public:
    ramp_mod(uint64_t length, float curve, float start, float end) noexcept;

    float get_value() const override;
    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    uint64_t get_position() const noexcept { return position_; }

    CORVATH_POOLED_CLASS(ramp_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;

    uint64_t length_;
    ahdsr_segment segment_;
    uint64_t position_ = 0;
};

class delay_ramp_mod final : public rendering_modifier {
public:
    delay_ramp_mod(uint64_t delay, uint64_t length, float curve, float start, float end) noexcept;

    float get_value() const override;
    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    uint64_t get_delay_left() const noexcept { return delay_; }

    CORVATH_POOLED_CLASS(delay_ramp_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    void stop_at_silence() noexcept;

    uint64_t length_;
    ahdsr_segment segment_;
    uint64_t position_ = 0;
    uint64_t delay_;
};

} // namespace dsp::modifier
