#pragma once
// What the state-variable filter effects share: a cutoff in Hz behind a 100 ms ramp of its
// control value, a resonance in percent, a slope word, the modulator lists of both (parameters
// 0 and 1 of every such effect) and the filter state of ten channels. The block's frequency
// and damping coefficients are built here for all of them.
#include <cstdint>
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/effect_curves.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/value_ramp.h"
#include "fx/filters/oversampled_svf.h"

namespace dsp::sampler {

class svf_dsp_fx_module : public dsp_fx_module {
public:
    // The slope menu of the x filter and the types that offer its slopes: long label and the
    // control's short one.
    static constexpr const char* x_filter_slope_labels[] = {"2-pole (12 dB)|12 dB", "4-pole (24 dB)|24 dB",
                                                            "6-pole (36 dB)|36 dB"};

    static constexpr uint32_t max_channels = 10;
    static constexpr int max_stages = 6;

    ~svf_dsp_fx_module() override;

    void set_sample_rate(float rate) override;
    // Zeroes the filter state of all channels.
    void reset() override;

    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override { return index >= -1 && index <= 1; }
    int32_t get_modulation_target(int32_t index) const override;

    float get_frequency() const noexcept { return frequency_.get(); }
    float get_resonance() const noexcept { return resonance_.get(); }

    // The cutoff and the resonance from control values, for the views and the parameter
    // interface alike, so that both always arrive at the same value. Values below 0 and NaN
    // count as 0, above 1 as 1; neither raises the changed flag.
    // The cutoff in whole hertz, 100 to 20000, and the fourth root of its position as the
    // target its ramp glides to; returns that target.
    float set_frequency_normalized(float x) noexcept;
    // In tenths of a percent.
    void set_resonance_normalized(float x) noexcept;
    // The target the cutoff's ramp glides to (the control value of the cutoff).
    float get_frequency_target() const noexcept { return frequency_ramp_.get_pending_target(); }
    // Tenths of a percent from a control value, as the filters store their percentages.
    static float percent_of_control(float x) noexcept;
    int32_t get_slope() const noexcept { return slope_.load(); }
    const value_ramp& get_frequency_ramp() const noexcept { return frequency_ramp_; }
    const oversampled_svf::stage* get_state(uint32_t channel) const noexcept { return state_[channel]; }

    // ((Hz - 100) / 19900)^(1/4) with the ratio clamped to 0..1: the control value whose
    // cutoff is Hz.
    static float frequency_control(float hz) noexcept;
    // A ramp's length from the sample rate: 100 ms.
    static uint64_t ramp_length(float rate) noexcept;

protected:
    struct destinations {
        int32_t frequency;
        int32_t resonance;
    };
    svf_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const std::string& preset_url,
                      int32_t slope, float frequency, float resonance, destinations modulation);
    // The base part of a type's assignment: identity, preset URL, frequency, resonance, slope
    // and the frequency ramp; the modulators stay. The type resets after its own part.
    svf_dsp_fx_module& operator=(const svf_dsp_fx_module& other);
    // The base part of a type's take_settings (a preset through the chain, under its lock):
    // frequency, resonance, slope, the cutoff's ramp (keeping this module's length) and the
    // preset URL. Allocates nothing; the type takes its own part and resets afterwards.
    void take_svf_settings(svf_dsp_fx_module& other) noexcept;

    // Parameters 0 and 1 as control values.
    float frequency_parameter() const noexcept { return frequency_.get_normalized(); }
    // Parameters 0 and 1 as the views show them (whole hertz; percent in tenths), and the slope
    // by the short labels of the x filter's slope menu, for the types that offer those slopes.
    parameter_reading read_svf_parameter(int32_t index) const noexcept;
    parameter_reading read_x_filter_slope(float control) const noexcept;
    float resonance_parameter() const noexcept { return resonance_.get_normalized(); }
    void store_slope(int32_t slope) noexcept { slope_ = slope; }

    // The block's frequency coefficients (channel 0 of the effect curves) and damping
    // (channel 1): ramp and modulation folded in, constant curves read with step 0.
    block_curve frequency_curve(uint32_t frames, render_buffers& ctx);
    block_curve damping_curve(uint32_t frames, render_buffers& ctx);
    // Modulation of the cutoff control alone into channel 0 (base 0): a curve of frames values,
    // or step 0 with the constant sum in its first value.
    block_curve frequency_modulation(uint32_t frames, render_buffers& ctx);
    // Four times the rate, rounded to single precision as the effects take it.
    double oversampled_rate() const noexcept;

    // Filters channels in place with the block's curves, two side by side; state flushed afterwards.
    template <class Weights>
    void filter_channels(float* const* channels, uint32_t frames, block_curve f, block_curve q, const Weights& w,
                         int stages) {
        const uint32_t count = processed_channels();
        uint32_t ch = 0;
        for (; ch + 1 < count; ch += 2) {
            float* x0 = channels[ch];
            float* x1 = channels[ch + 1];
            oversampled_svf::process_pair(x0, x1, frames, f, q, w, state_[ch], state_[ch + 1], stages,
                                          [x0, x1](uint32_t i, float y0, float y1) {
                                              x0[i] = y0;
                                              x1[i] = y1;
                                          });
            oversampled_svf::flush(state_[ch], max_stages);
            oversampled_svf::flush(state_[ch + 1], max_stages);
        }
        if (ch < count) {
            float* x = channels[ch];
            oversampled_svf::process_block(x, frames, f, q, w, state_[ch], stages,
                                           [x](uint32_t i, float y) { x[i] = y; });
            oversampled_svf::flush(state_[ch], max_stages);
        }
    }
    // The channels of the channel info that have state: at most ten.
    uint32_t processed_channels() const noexcept;

    values::straight_float<100, 20000, 1> frequency_;
    shared_field<int32_t> slope_;
    values::straight_float<0, 100, 10> resonance_;
    oversampled_svf::stage state_[max_channels][max_stages];
    value_ramp frequency_ramp_;
    dsp::modifier::value_modifier_list frequency_modifiers_;
    dsp::modifier::value_modifier_list resonance_modifiers_;

private:
    destinations destinations_;
};

// The three tap gains of a character 0..100 (0 low-pass, 50 band-pass, 100 high-pass), glided
// by their own ramps; shared by the x filter and the filter follower.
class character_gains {
public:
    explicit character_gains(float character) noexcept;
    void set_character(float character) noexcept;
    void set_length(uint64_t frames) noexcept;
    // The block's weights, moving linearly from start to end.
    oversampled_svf::ramped_weights next_block(uint32_t frames) noexcept;

    static oversampled_svf::weights of(float character) noexcept;
    const value_ramp& low() const noexcept { return low_; }
    const value_ramp& band() const noexcept { return band_; }
    const value_ramp& high() const noexcept { return high_; }

private:
    value_ramp low_, band_, high_;
};

// Three ramps to one set of block weights.
oversampled_svf::ramped_weights next_weights(value_ramp& low, value_ramp& band, value_ramp& high,
                                             uint32_t frames) noexcept;

} // namespace dsp::sampler
