#pragma once
// The filter every voice carries: the oversampled state-variable filter with up to three
// stages, its cutoff and resonance moved by the voice's modulators. It filters the voice's
// block and adds it, scaled by the voice's gain, into the destination.
//
// Runs on the thread that renders the voice's layer; nothing is locked. The state is never
// cleared after construction: a voice is built for each note.
#include <cstdint>

#include "fx/core/modulation_list.h"
#include "fx/filters/oversampled_svf.h"

namespace dsp::sampler {

class render_buffers;

class voice_filter {
public:
    static constexpr uint32_t max_channels = 10;
    static constexpr int max_stages = 3;
    // Types 0..17 follow the filter type index (from 6 up every type runs three stages);
    // 18 and 19 add nothing.
    static constexpr int32_t type_count = 20;

    voice_filter(int32_t type, double cutoff, double resonance, double sample_rate);
    voice_filter(const voice_filter&) = delete;
    voice_filter& operator=(const voice_filter&) = delete;
    ~voice_filter();

    // The voice passes its note events on to the modulators.
    void next_note_on(int32_t word1, int32_t word2, int32_t frame_offset);
    void note_off(int32_t frame_offset);

    // Filters source channel ch and adds it, times gains[ch][i] (a curve of frames gains; channels
    // may share one), into destination channel ch. Reads the source, only adds to the destination.
    // Channels past the tenth are left alone. Neighbouring channels given one source pointer
    // must be given one throughout the voice: they are filtered once, on the first one's state.
    void process_adding(float* const* destination, const float* const* source, uint32_t frames, uint32_t channels,
                        render_buffers& ctx, const float* const* gains);
    // The same with one constant gain per channel.
    void process_adding_constant_gain(float* const* destination, const float* const* source, uint32_t frames,
                                      uint32_t channels, render_buffers& ctx, const float* gains);

    dsp::modifier::value_modifier_list& get_cutoff_modifiers() noexcept { return cutoff_modifiers_; }
    dsp::modifier::value_modifier_list& get_resonance_modifiers() noexcept { return resonance_modifiers_; }

    int32_t get_type() const noexcept { return type_; }
    double get_cutoff() const noexcept { return cutoff_; }
    double get_resonance() const noexcept { return resonance_; }
    double get_sample_rate() const noexcept { return sample_rate_; }
    const oversampled_svf::stage* get_state(uint32_t channel) const noexcept { return state_[channel]; }
    oversampled_svf::stage* get_state(uint32_t channel) noexcept { return state_[channel]; }

private:
    struct coefficients {
        block_curve f;
        block_curve q;
    };
    // The block's cutoff and damping curves; constant ones land in f_ and q_.
    coefficients prepare(uint32_t frames, render_buffers& ctx);
    template <class Gain>
    void render(float* const* destination, const float* const* source, uint32_t frames, uint32_t channels,
                render_buffers& ctx, Gain gain);

    double sample_rate_;
    int32_t type_;
    double cutoff_;
    double resonance_;
    oversampled_svf::stage state_[max_channels][max_stages];
    // Destroyed in reverse order: the resonance list first.
    dsp::modifier::value_modifier_list cutoff_modifiers_;
    dsp::modifier::value_modifier_list resonance_modifiers_;
    float f_ = 0.0f;
    float q_ = 0.0f;
};

} // namespace dsp::sampler
