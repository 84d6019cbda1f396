#pragma once
// The envelopes of an AHDSR module, as modulators:
//   ahdsr_mod       one voice's envelope: attack at creation, release at its note-off (or its
//                   next note event), finished (running flag cleared) at the end of the release
//   ahdsr_modifier  a layer-wide envelope of an effect parameter: follows the layer's note
//                   events and reads the module's settings afresh whenever a stage begins
// Both are stage machines over one envelope segment:
//   0 attack, 1 hold, 2 decay, 3 timed sustain, 4 release, 5 sustain until released,
//   6 finished
// Only stages 0..4 advance; 5 and 6 hold a flat segment that never ends. Without children the
// segment runs in output levels (minimum + level x range); with intensity children it runs in
// raw levels 0..1 into the modulator's scratch row, is scaled by the children there, and the
// ramp kernels map it into the caller's buffer.
#include <cstdint>
#include <memory>

#include "base/memory/quick_allocator.h"
#include "fx/core/modulation_list.h"
#include "modulation/layer_note_events.h"
#include "modulation/rendering_modifier.h"

namespace dsp::sampler {
class ahdsr_dsp_module;
struct ahdsr_settings;
class dsp_modifier;
} // namespace dsp::sampler

namespace dsp::modifier {

// Destination id of an envelope's intensity, the only child an envelope takes.
inline constexpr int32_t envelope_intensity_destination = 20;

// One envelope's stages: times in frames, levels 0..1, curves -1..1.
struct envelope_shape {
    uint64_t attack = 0;
    uint64_t hold = 0;
    uint64_t decay = 0;
    uint64_t sustain = 0; // 0: sustain until released
    uint64_t release = 0;
    float start_level = 0.0f; // where the attack starts and the release ends
    float attack_curve = 0.0f;
    float hold_level = 1.0f;
    float decay_curve = 0.0f;
    float sustain_level = 1.0f;
    float release_curve = 0.0f;

    // A module's settings: frames at its rate, percent x 0.01, start level 0.
    static envelope_shape of(const dsp::sampler::ahdsr_settings& settings) noexcept;
};

enum envelope_stage : int32_t {
    stage_attack = 0,
    stage_hold = 1,
    stage_decay = 2,
    stage_sustain_timed = 3,
    stage_release = 4,
    stage_sustain = 5,
    stage_finished = 6,
};

// The stage machine both envelopes share.
class ahdsr_envelope : public rendering_modifier {
public:
    float get_value() const override;
    void add_child(int32_t destination, std::unique_ptr<value_modifier> child) override;

    int32_t get_stage() const noexcept { return stage_; }
    uint64_t get_position() const noexcept { return position_; }
    const ahdsr_segment& get_segment() const noexcept { return segment_; }

protected:
    ahdsr_envelope(uint64_t depth, float minimum, float range) noexcept;

    // The stages' settings as they are now.
    virtual envelope_shape shape() const = 0;
    virtual void on_release_entered() noexcept {}
    virtual void on_finished() noexcept {}
    // Restart after the first child: the envelope now runs in raw levels.
    virtual void restart_raw() noexcept = 0;

    // A level 0..1 as the segment holds it.
    float level(float raw) const noexcept { return children_.empty() ? minimum_ + raw * range_ : raw; }
    float current_level() const noexcept { return segment_.get_value(position_); }
    void set_segment(int32_t stage, uint64_t length, float start, float end, float curve) noexcept;
    void set_flat(int32_t stage, uint64_t length, float level) noexcept { set_segment(stage, length, level, level, 0.0f); }
    // From a level: the attack towards the hold level, or the release towards the start level.
    void start_attack(float from) noexcept;
    void start_release() noexcept;
    // The position has reached the segment's end (or a 0-frame segment was set).
    void next_stage() noexcept;

    // m frames of the stage walk, into buf in the form op (null buf: no output).
    void walk(block_op op, float* buf, uint64_t m, float x) noexcept;
    // Whether the segment moves within n frames.
    bool moves_within(uint32_t n) const noexcept {
        return !segment_.is_flat() || segment_.get_length() - position_ < n;
    }
    // With children: the raw envelope scaled by them, mapped through the ramp kernels; the
    // walk between events is walk_raw(op, row, frames) done by the caller's routine.
    template <class Walk>
    void render_through_children(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x, Walk&& walk_raw);

    float minimum_;
    float range_;
    uint64_t position_ = 0;
    int32_t stage_ = stage_finished;
    ahdsr_segment segment_;
    value_modifier_list children_;
    uint64_t depth_;
};

class ahdsr_mod final : public ahdsr_envelope {
public:
    ahdsr_mod(const envelope_shape& shape, float minimum, float maximum, uint64_t depth, int32_t envelope_flags) noexcept;

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;
    void note_off(int32_t frame_offset) override;
    void next_note_on(int32_t word1, int32_t word2, int32_t frame_offset) override;

    // Walks the stages over n frames without output, ignoring a pending release (a voice that
    // joins the envelope of notes already held); stages 5 and 6 absorb the rest.
    void fast_forward(uint64_t n) noexcept;

    bool is_released() const noexcept { return released_; }
    bool has_pending_release() const noexcept { return pending_; }

    CORVATH_POOLED_CLASS(ahdsr_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    envelope_shape shape() const override { return shape_; }
    void on_release_entered() noexcept override { released_ = true; }
    void on_finished() noexcept override { stop_running(); }
    void restart_raw() noexcept override;
    void release_at(int32_t frame_offset) noexcept;
    // n frames with the pending release taken where it falls.
    void walk_events(block_op op, float* buf, uint32_t n, float x) noexcept;

    envelope_shape shape_;
    bool released_ = false;
    bool pending_ = false;
    int32_t pending_offset_ = 0;
    int32_t envelope_flags_;
};

class ahdsr_modifier final : public ahdsr_envelope {
public:
    // The assignment, module and event list belong to the layer and outlive the modulator.
    ahdsr_modifier(uint64_t depth, const dsp::sampler::dsp_modifier& assignment,
                   const dsp::sampler::ahdsr_dsp_module& module, const dsp::sampler::note_event_list& events) noexcept;

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    CORVATH_POOLED_CLASS(ahdsr_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    envelope_shape shape() const override;
    void restart_raw() noexcept override;
    void refresh_range() noexcept;
    void apply_event(const midi::midi_message& event) noexcept;
    // n frames split at the block's note events, each applied after the frames before it.
    void walk_events(block_op op, float* buf, uint32_t n, float x) noexcept;

    const dsp::sampler::dsp_modifier& assignment_;
    const dsp::sampler::ahdsr_dsp_module& module_;
    const dsp::sampler::note_event_list& events_;
};

} // namespace dsp::modifier
