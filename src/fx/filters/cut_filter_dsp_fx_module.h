#pragma once
// The low-cut (type 7) and hi-cut (type 8) filters: one to four identical first-order
// sections (6 to 24 dB per octave) whose cutoff, 10 Hz to 20 kHz, is smoothed and modulatable.
// The two differ only in the sign of the previous input and in one coefficient.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/effect_curves.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class cut_filter_dsp_fx_module : public dsp_fx_module {
public:
    // The slope menus of the types whose filters run sections of 6 dB each: by position, long
    // label and the control's short one (six sections, then ten and twelve).
    static constexpr const char* section_slope_labels[] = {
        "1-pole (6 dB)|6 dB",   "2-pole (12 dB)|12 dB", "3-pole (18 dB)|18 dB",  "4-pole (24 dB)|24 dB",
        "5-pole (30 dB)|30 dB", "6-pole (36 dB)|36 dB", "10-pole (60 dB)|60 dB", "12-pole (72 dB)|72 dB"};

    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t max_channels = 10;
    static constexpr int32_t max_sections = 4;

    // The section coefficients of a control value: y = b (x -+ x1) - a y1.
    struct coefficients {
        float a;
        float b;
    };
    static coefficients coefficients_of(float control, double sample_rate, bool low_cut) noexcept;
    // The same section at a corner in Hz (the rotary's crossover and Doppler low-pass, the
    // modulation effects' damping).
    static coefficients coefficients_at(double hz, double sample_rate, bool low_cut) noexcept;
    // ((Hz - 10) / 19990)^(1/3) with the ratio clamped to 0..1.
    static float frequency_control(float hz) noexcept;

    // A low cut or a hi cut, as the chunk's type id says; null for a chunk of another type,
    // not whole, or of a newer state version.
    static std::unique_ptr<cut_filter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    cut_filter_dsp_fx_module& operator=(const cut_filter_dsp_fx_module& other);
    // A preset through the chain: the settings of a cut filter of the same type, at once.
    bool take_settings(dsp_fx_module& source) noexcept override;

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 2; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { frequency_modifiers_.clear(); }
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 0; }
    int32_t get_modulation_target(int32_t index) const override;

    bool is_low_cut() const noexcept { return get_type_id() == 7; }
    float get_frequency() const noexcept { return frequency_.get(); }
    // The cutoff from a control value (parameter 0), for the views and the parameter interface
    // alike: whole hertz from 10 to 20000 (below 0 and NaN give 10), and the cube root of its
    // position as the target its ramp glides to; returns that target. No changed flag.
    float set_frequency_normalized(float x) noexcept;
    float get_frequency_target() const noexcept { return frequency_ramp_.get_pending_target(); }
    int32_t get_slope() const noexcept { return slope_.load(); }
    const value_ramp& get_frequency_ramp() const noexcept { return frequency_ramp_; }

    // Per channel: the last outputs of sections 1..4, then their last inputs.
    struct channel_state {
        float out[max_sections];
        float in[max_sections];
    };
    const channel_state& get_state(uint32_t channel) const noexcept { return state_[channel]; }

protected:
    cut_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                             float frequency);

private:
    values::straight_float<10, 20000, 1> frequency_;
    shared_field<int32_t> slope_;
    channel_state state_[max_channels];
    value_ramp frequency_ramp_;
    dsp::modifier::value_modifier_list frequency_modifiers_;
};

class low_cut_filter_dsp_fx_module : public cut_filter_dsp_fx_module {
public:
    static constexpr int32_t type_id = 7;
    // Defaults of a new one: slope 0, 10 Hz.
    low_cut_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                 float frequency)
        : cut_filter_dsp_fx_module(instance_name, id, flags, slope, frequency) {}
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "low cut filter"; }
    const char* get_short_name() const override { return "l. c. filter"; }
};

class hi_cut_filter_dsp_fx_module : public cut_filter_dsp_fx_module {
public:
    static constexpr int32_t type_id = 8;
    // Defaults of a new one: slope 0, 20000 Hz.
    hi_cut_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                float frequency)
        : cut_filter_dsp_fx_module(instance_name, id, flags, slope, frequency) {}
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "hi cut filter"; }
    const char* get_short_name() const override { return "h. c. filter"; }
};

} // namespace dsp::sampler
