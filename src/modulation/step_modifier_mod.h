#pragma once
// The modulators of a step modulator module (modulation/step_modulator_module.h):
//   dsp_step_modifier_mod  one voice's: after the module's delay it walks the steps at its own
//                          rate
//   dsp_step_modifier      the layer-wide one of an effect parameter: waits, stopped at the
//                          rest value, for the layer's first note-on, and unless its rate is
//                          modulated locks its step clock onto the module's running phase
// Both run a step clock (a phase in steps against two alternating step lengths, 1 +/- 0.003 x
// swing, for the swing), enter each new step's value into a smoothing source that glides to
// it over the module's smoothing time, and map the source's course through the block into
// the output: minimum + A v, A being the range times the product of the intensity
// sub-modulators. Bipolar modules halve the range around its middle and enter steps as 2v - 1.
// The per-voice class maps like the layer-wide one (amplitude product and bipolar flag), so a
// voice and an effect driven by one module follow the same curve.
#include <cstdint>
#include <memory>

#include "base/memory/quick_allocator.h"
#include "fx/core/modulation_list.h"
#include "modulation/layer_note_events.h"
#include "modulation/rendering_modifier.h"
#include "script/external_mod_source.h"

class media_synchronization;

namespace dsp::sampler {
class dsp_modifier;
class step_sequenzer_modifier_module;
} // namespace dsp::sampler

namespace dsp::modifier {

// Destination ids of a step modulator's own parameters, the children it takes.
enum step_child_destination : int32_t {
    step_intensity_destination = 32,
    step_rate_destination = 34,
};

class step_modulator : public rendering_modifier {
public:
    enum direction : int32_t { forward = 0, backward = 1, stopped = -1 };

    int32_t get_index() const noexcept { return index_; }
    int32_t get_direction() const noexcept { return direction_; }
    int32_t get_parity() const noexcept { return parity_; }
    double get_phase() const noexcept { return phase_; }
    float get_minimum() const noexcept { return minimum_; }
    float get_range() const noexcept { return range_; }
    const external_mod_source& get_smoothing() const noexcept { return smoothing_; }

protected:
    step_modulator(const dsp::sampler::step_sequenzer_modifier_module& module, uint64_t depth, int64_t ramp_length,
                   int32_t index, int32_t parity, double phase, int32_t direction);

    // Minimum and range from the output range and the module's bipolar flag.
    void set_range(float lower, float upper, bool bipolar) noexcept;
    // The value of the current step, as it enters the smoothing source.
    float step_value() const noexcept;
    // Moves to the next step by the play mode and enters its value at the frame (entering
    // nothing, or the rest value 0 when the sequence stops).
    void advance_step(int32_t frame, bool rest_on_stop);
    // The step lengths of the two parities at the module's swing.
    double swing_length() const noexcept;
    // The output of the block in form op: the source's course mapped through minimum + A v,
    // A constant or the amplitude curve of the row's first buffer.
    void map_output(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x, bool amplitude_curve,
                    float amplitude) noexcept;
    // The amplitude of the block (range x the intensity sub-modulators) into the row's first
    // buffer when it moves; true then.
    bool amplitude_of_block(uint32_t n, render_buffers& ctx, float& amplitude);

    const dsp::sampler::step_sequenzer_modifier_module& module_;
    external_mod_source smoothing_;
    value_modifier_list amplitude_list_;
    value_modifier_list rate_list_;
    uint64_t depth_;
    float minimum_ = 0.0f;
    float range_ = 0.0f;
    bool bipolar_ = false;
    bool entering_ = true; // false while a voice fast-forwards without output
    int32_t index_;
    int32_t parity_;
    double phase_;
    int32_t direction_;
};

class dsp_step_modifier_mod final : public step_modulator {
public:
    // What voice preparation adds to the module's settings from assignments aimed at them.
    struct voice_offsets {
        double rate = 0.0; // steps per second
        int64_t delay_frames = 0;
        float intensity = 1.0f;
        int32_t note_offset = 0;   // the note's frame in the block: song alignment
        uint64_t elapsed = 0;      // frames since the module's first held note (no restart per note)
    };

    dsp_step_modifier_mod(const dsp::sampler::step_sequenzer_modifier_module& module, uint64_t delay_frames,
                          uint64_t depth, double rate, double sample_rate, float minimum, float maximum,
                          double start_phase);

    // A voice's step modulator as voice preparation builds it: delay, synced or free rate,
    // intensity, the start phase that aligns it to the song, and without restart per note
    // the steps the phrase has already walked.
    static std::unique_ptr<dsp_step_modifier_mod> create_for_voice(
        const dsp::sampler::step_sequenzer_modifier_module& module, uint64_t depth, float minimum, float maximum,
        const voice_offsets& offsets);

    float get_value() const override;
    int get_value_status(uint32_t) override { return status_dynamic; }
    void skip(uint32_t n, render_buffers& ctx) override;

    // Walks the clock over n frames without output (and through the delay), then sets the
    // smoothing source at once to the step reached.
    void fast_forward(uint64_t n) noexcept;
    void add_amplitude(std::unique_ptr<value_modifier> m) { amplitude_list_.add(std::move(m)); }
    void add_rate(std::unique_ptr<value_modifier> m) { rate_list_.add(std::move(m)); }
    uint64_t get_delay_left() const noexcept { return delay_left_; }
    double get_rate() const noexcept { return rate_; }
    double get_sample_rate() const noexcept { return sample_rate_; }

    CORVATH_POOLED_CLASS(dsp_step_modifier_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    void run_clock(uint32_t n, render_buffers& ctx);
    // Constant increment: frames left from frame `at`.
    void walk_constant(double frames, uint64_t at, double increment) noexcept;

    double rate_;
    double sample_rate_;
    uint64_t delay_left_;
    double increment_;
};

class dsp_step_modifier final : public step_modulator {
public:
    // The assignment, module, event list and clock belong to the layer and outlive it.
    dsp_step_modifier(const dsp::sampler::dsp_modifier& assignment,
                      const dsp::sampler::step_sequenzer_modifier_module& module,
                      const dsp::sampler::note_event_list& events, uint64_t depth, const media_synchronization& clock);

    float get_value() const override { return 0.0f; }
    float get_factor() const override { return 1.0f; }
    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;
    void add_child(int32_t destination, std::unique_ptr<value_modifier> child) override;

    double get_sync_offset() const noexcept { return sync_offset_; }
    double get_increment() const noexcept { return increment_; }

    CORVATH_POOLED_CLASS(dsp_step_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    void run_clock(uint32_t n, render_buffers& ctx);
    void lock_to_module(uint32_t n, uint32_t frames_left) noexcept;
    void apply_event(const midi::midi_message& event, uint32_t at, uint32_t n) noexcept;
    double synced_rate() const noexcept;

    const dsp::sampler::dsp_modifier& assignment_;
    const dsp::sampler::note_event_list& events_;
    const media_synchronization& clock_;
    double rate_;
    double sample_rate_;
    double increment_;
    double first_boundary_ = 1.0;
    double sync_offset_ = 0.0;
};

} // namespace dsp::modifier
