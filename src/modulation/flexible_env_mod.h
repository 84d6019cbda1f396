#pragma once
// The envelopes of a flexible envelope module, as modulators:
//   dsp_flexible_env_mod       one voice's envelope, released by the voice's note-off
//   dsp_flexible_env_modifier  a layer-wide envelope, started and released by the layer's
//                              note events
// Both walk the module's value markers one segment at a time: a segment runs from the
// position where the last one ended to the target marker, whose curve shapes it. With the
// loop on, reaching the release point jumps back to the loop start until the release.
// Without children the segment runs in output levels (minimum + marker value x range); with
// intensity children it runs in raw levels into the render slot's scratch row, is scaled by
// the children there, and the ramp kernels map it into the caller's buffer.
//
// The marker list is the module's published one, read afresh in every call on the rendering
// thread and never kept across blocks (modulation/flexible_ahdsr_dsp_module.h).
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/memory/quick_allocator.h"
#include "fx/core/modulation_list.h"
#include "modulation/layer_note_events.h"
#include "modulation/rendering_modifier.h"
#include "modulation/value_markers.h"

class media_synchronization;

namespace dsp::sampler {
class flexible_ahdsr_dsp_module;
class dsp_modifier;
} // namespace dsp::sampler

namespace dsp::modifier {

// Destination id of a flexible envelope's intensity, the only child it takes.
inline constexpr int32_t flexible_intensity_destination = 28;

// The segment walk both envelopes share.
class flexible_envelope : public rendering_modifier {
public:
    // The longest segment: far beyond 99000 ms at any rate and tempo, and safe to convert.
    static constexpr uint64_t max_segment_frames = uint64_t(1) << 40;

    float get_value() const override;
    void add_child(int32_t destination, std::unique_ptr<value_modifier> child) override;

    // Frames of a segment from position p0 to p1 at the module's rate and the clock's tempo:
    // 0 for spans that are negative, shorter than a frame or not numbers.
    uint64_t segment_frames(double p0, double p1) const noexcept;

    // -1 while stopped or idle.
    double get_segment_start() const noexcept { return start_; }
    uint64_t get_index() const noexcept { return index_; }
    const ahdsr_segment& get_segment() const noexcept { return segment_; }
    const value_marker& get_target() const noexcept { return target_; }

protected:
    flexible_envelope(uint32_t render_slot, const dsp::sampler::dsp_modifier& assignment,
                      const dsp::sampler::flexible_ahdsr_dsp_module& module, const media_synchronization* clock,
                      float minimum, float maximum) noexcept;

    virtual void first_child_added() noexcept = 0;
    virtual void on_stopped() noexcept {}
    virtual void on_release_passed() noexcept {}
    virtual void refresh_range() const noexcept {}

    const value_markers& markers() const noexcept;
    bool loop_on() const noexcept;
    // A marker value as a raw level (-1..1 when bipolar) and as the level the segment holds.
    float raw_of(float value) const noexcept { return bipolar_ ? (std::abs(2 * value) - std::abs(2 * value - 2)) / 2 : value; }
    float level_of(float value) const noexcept { return children_.empty() ? minimum_ + range_ * value : raw_of(value); }
    float current_level() const noexcept { return segment_.get_value(index_); }

    // From position 0 towards the first marker after it, from level `from`.
    void restart(float from) noexcept;
    // The segment towards the target from level `from`; false when it lasts 0 frames.
    bool begin_segment(float from) noexcept;
    // The index has reached the segment's end, or a segment of 0 frames was begun.
    void finish_segment() noexcept;
    void release() noexcept;
    void stop(float level) noexcept;
    void hold(float level) noexcept { index_ = 0, segment_.set(ahdsr_segment::hold_length, level, level, 0.0f); }

    // m frames of the walk into buf in the form op (null buf: no output).
    void walk(block_op op, float* buf, uint64_t m, float x) noexcept;
    bool moves_within(uint32_t n) const noexcept;
    // status_none, or dynamic when the envelope or its children move within n frames.
    int status(uint32_t n, bool events) noexcept;
    // With children: the raw curve scaled by them in the scratch row, mapped into buf.
    template <class Walk>
    void render_through_children(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x, Walk&& walk_raw);

    uint64_t index_ = 0;
    double start_ = -1.0;
    value_marker target_;
    ahdsr_segment segment_;
    value_modifier_list children_;
    uint32_t render_slot_;
    const dsp::sampler::dsp_modifier& assignment_;
    const dsp::sampler::flexible_ahdsr_dsp_module& module_;
    const media_synchronization* clock_;
    bool bipolar_;
    mutable float minimum_;
    mutable float range_;
};

class dsp_flexible_env_mod final : public flexible_envelope {
public:
    // The assignment, module and clock outlive the voice.
    dsp_flexible_env_mod(uint32_t render_slot, const dsp::sampler::dsp_modifier& assignment,
                         const dsp::sampler::flexible_ahdsr_dsp_module& module, const media_synchronization* clock,
                         float minimum, float maximum) noexcept;

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;
    void note_off(int32_t frame_offset) override;

    // Walks n frames without output, a pending release and the children: a new voice joins the
    // phrase the module's envelope is already playing.
    void advance(uint64_t n) noexcept { walk(block_op::add, nullptr, n, 0.0f); }

    bool is_released() const noexcept { return released_; }
    bool has_pending_release() const noexcept { return pending_; }

    CORVATH_POOLED_CLASS(dsp_flexible_env_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    void first_child_added() noexcept override;
    void on_stopped() noexcept override { stop_running(); }
    void on_release_passed() noexcept override { released_ = true; }
    // n frames with the pending release taken where it falls.
    void walk_events(block_op op, float* buf, uint32_t n, float x) noexcept;

    bool released_ = false;
    bool pending_ = false;
    int32_t countdown_ = 0;
};

class dsp_flexible_env_modifier final : public flexible_envelope {
public:
    // The assignment, module, event list and clock belong to the layer and outlive the modulator.
    dsp_flexible_env_modifier(uint32_t render_slot, const dsp::sampler::dsp_modifier& assignment,
                              const dsp::sampler::flexible_ahdsr_dsp_module& module,
                              const dsp::sampler::note_event_list& events, const media_synchronization* clock) noexcept;

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    CORVATH_POOLED_CLASS(dsp_flexible_env_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    void first_child_added() noexcept override;
    void refresh_range() const noexcept override;
    void apply_event(const midi::midi_message& event) noexcept;
    // n frames split at the block's note events, each applied after the frames before it.
    void walk_events(block_op op, float* buf, uint32_t n, float x) noexcept;

    const dsp::sampler::note_event_list& events_;
};

} // namespace dsp::modifier
