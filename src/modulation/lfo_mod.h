#pragma once
// The modulators of an LFO module (modulation/lfo_dsp_module.h):
//   dsp_lfo_mod       one voice's LFO: may wait for the module's delay, starts at phase 0
//                     (restart per note) or at the module's running phase, then runs on the
//                     voice's own clock, never pulled back to the module
//   dsp_lfo_modifier  the layer-wide LFO of an effect parameter: no delay, restarts on the
//                     layer's note-ons (restart per note) and, unless its frequency is
//                     modulated, speeds up each block so that its phase lands on the module's
//                     running phase at the block's end (the lock only moves forward)
// Both render waveform x amplitude into the first buffer of their scratch row (their
// frequency and width sub-modulators use the second and third) and combine it with the
// caller's buffer: the additive forms add w, the linear multiplies use w + minimum, the exp
// forms e^w.
#include <cstdint>
#include <memory>

#include "base/memory/quick_allocator.h"
#include "fx/core/lfo_phase.h"
#include "fx/core/modulation_list.h"
#include "modulation/layer_note_events.h"
#include "modulation/lfo_waveforms.h"
#include "modulation/rendering_modifier.h"

class media_synchronization;

namespace dsp::sampler {
class dsp_modifier;
class lfo_dsp_module;
} // namespace dsp::sampler

namespace dsp::modifier {

// Destination ids of an LFO's own parameters, the children it takes.
enum lfo_child_destination : int32_t {
    lfo_frequency_destination = 16,
    lfo_intensity_destination = 17,
    lfo_pulse_destination = 19,
};

// What the two LFO classes share: the phase record, the three sub-modulator lists and the
// render of one stretch of the waveform.
class lfo_modulator : public rendering_modifier {
public:
    float get_value() const override { return 0.0f; }
    float get_factor() const override { return 1.0f; }

    const lfo_phase& get_phase() const noexcept { return phase_; }
    lfo_phase& phase_record() noexcept { return phase_; }
    float get_minimum() const noexcept { return minimum_; }
    float get_range() const noexcept { return range_; }
    int32_t get_waveform() const noexcept { return waveform_; }
    const value_modifier_list& get_frequency_list() const noexcept { return frequency_list_; }
    float get_width() const noexcept { return width_; }

protected:
    lfo_modulator(uint64_t depth, float minimum, float range, int32_t waveform, float width) noexcept;

    // The block's amplitude, increment and width, each a constant or a curve in the row.
    struct block_inputs {
        float* wave; // the row's first buffer, where the waveform is rendered
        bool amplitude_curve;
        float amplitude;
        lfo_input increment;
        lfo_input width;
    };
    block_inputs prepare(uint32_t n, render_buffers& ctx);
    // Frames [from, from + m) of the block's waveform.
    void render_piece(const block_inputs& in, uint32_t from, uint32_t m) noexcept;
    // The phase moved over [from, from + m) without output.
    void advance_piece(const block_inputs& in, uint32_t from, uint32_t m) noexcept;
    // The rendered waveform (n frames) into the caller's buffer in form op.
    void combine(block_op op, float* buf, float* wave, uint32_t n, float x) const noexcept;

    float minimum_;
    float range_;
    lfo_phase phase_;
    value_modifier_list amplitude_list_;
    value_modifier_list frequency_list_;
    value_modifier_list width_list_;
    uint64_t depth_;
    int32_t waveform_;
    float width_;
};

class dsp_lfo_mod final : public lfo_modulator {
public:
    // What voice preparation adds to the module's settings from assignments aimed at them.
    struct voice_offsets {
        double frequency_hz = 0.0;
        int64_t delay_frames = 0;
        float width = 0.0f;     // 0..1
        float intensity = 1.0f; // product of the intensity assignments
        int64_t note_offset = 0; // the note's frame in the block: a running LFO's phase there
    };

    dsp_lfo_mod(uint64_t delay_frames, uint64_t depth, const dsp::sampler::dsp_modifier* assignment,
                const dsp::sampler::lfo_dsp_module& module, double frequency, double sample_rate, float minimum,
                float maximum, float width, int32_t note_offset = 0) noexcept;

    // A voice's LFO as voice preparation builds it: the delay (restart per note only), the
    // synced or free frequency, the width, the intensity, and a fade-in over sample rate / 100
    // frames after the module's delay. Built on the rendering thread, from the class pools.
    static std::unique_ptr<dsp_lfo_mod> create_for_voice(const dsp::sampler::lfo_dsp_module& module,
                                                         const dsp::sampler::dsp_modifier* assignment, uint64_t depth,
                                                         float minimum, float maximum, const voice_offsets& offsets);

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;
    void note_off(int32_t frame_offset) override;
    void process_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx) override;
    void process_replacing_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx, float k) override;

    // Voice preparation fills the lists itself.
    void add_amplitude(std::unique_ptr<value_modifier> m) { amplitude_list_.add(std::move(m)); }
    void add_frequency(std::unique_ptr<value_modifier> m) { frequency_list_.add(std::move(m)); }
    void add_width(std::unique_ptr<value_modifier> m) { width_list_.add(std::move(m)); }

    uint64_t get_delay_left() const noexcept { return delay_left_; }
    const dsp::sampler::dsp_modifier* get_assignment() const noexcept { return assignment_; }
    const dsp::sampler::lfo_dsp_module& get_module() const noexcept { return module_; }
    bool is_released() const noexcept { return released_; }
    int64_t get_release_offset() const noexcept { return release_offset_; }

    CORVATH_POOLED_CLASS(dsp_lfo_mod)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;

    uint64_t delay_left_;
    bool released_ = false;
    int64_t release_offset_ = 0;
    const dsp::sampler::dsp_modifier* assignment_;
    const dsp::sampler::lfo_dsp_module& module_;
};

class dsp_lfo_modifier final : public lfo_modulator {
public:
    // The assignment, module, event list and clock belong to the layer and outlive it.
    dsp_lfo_modifier(const dsp::sampler::dsp_modifier& assignment, const dsp::sampler::lfo_dsp_module& module,
                     const dsp::sampler::note_event_list& events, uint64_t depth, const media_synchronization& clock);

    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;
    void add_child(int32_t destination, std::unique_ptr<value_modifier> child) override;
    void process_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx) override;
    void process_replacing_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx, float k) override;

    double get_sync_offset() const noexcept { return sync_offset_; }

    CORVATH_POOLED_CLASS(dsp_lfo_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) override;
    // Minimum and range from the assignment (as logarithms for the factor forms), waveform,
    // width and speed from the module.
    void refresh(uint32_t n, bool logarithmic) noexcept;
    // The increment that brings the phase onto the module's (less the sync offset) at the end
    // of the block, over the frames left.
    void lock_to_module(uint32_t n, uint32_t frames_left) noexcept;
    // The block in pieces between note events; piece(from, m) renders or advances.
    template <class Piece>
    void walk_events(uint32_t n, block_inputs& in, Piece&& piece);

    const dsp::sampler::dsp_modifier& assignment_;
    const dsp::sampler::lfo_dsp_module& module_;
    const dsp::sampler::note_event_list& events_;
    const media_synchronization& clock_;
    double sync_offset_ = 0.0;
    bool logarithmic_ = false; // set for the factor forms' render
};

} // namespace dsp::modifier
