#pragma once
// The filter (type 39): resonant low-pass, high-pass or band-pass with 12 to 72 dB per octave.
// Every layer owns one as its layer filter; it can also sit in any insert chain. Its chunk
// keeps the preset URL twice: inline after the record, and in the 'strn' behind it.
#include <memory>

#include "fx/filters/svf_dsp_fx_module.h"

namespace dsp::sampler {

class filter2_dsp_fx_module : public svf_dsp_fx_module {
public:
    static constexpr int32_t type_id = 39;
    static constexpr int32_t state_version = 1011;
    static constexpr uint32_t record_size = 160;
    // Positions of the slope control: slopes 0..8, then 12..17 (four stages have no position).
    static constexpr int32_t slope_positions = 15;

    // slope: the filter type index 0..17 (mode = slope mod 3, stages = slope div 3 + 1).
    filter2_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                          const std::string& preset_url, float frequency, float resonance);
    filter2_dsp_fx_module& operator=(const filter2_dsp_fx_module& other);

    // Null for a chunk that is not whole, of a newer state version, or whose inline preset URL
    // runs past its end.
    static std::unique_ptr<filter2_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    // 176 + twice the preset URL's length.
    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    // A preset through the chain: the settings of a filter read from a chunk, at once.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "filter"; }
    const char* get_short_name() const override { return "filter"; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    int32_t get_parameter_count() const override { return 3; }
    // Index -1 is the bypass switch.
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The type menu's items by position (2, 4, 6, 10 and 12 poles, each lowpass, highpass and
    // bandpass): long label and the control's short one.
    static constexpr const char* type_labels[] = {
        "2-pole lowpass (12 dB)|LP 12",   "2-pole highpass (12 dB)|HP 12",   "2-pole bandpass (12 dB)|BP 12",
        "4-pole lowpass (24 dB)|LP 24",   "4-pole highpass (24 dB)|HP 24",   "4-pole bandpass (24 dB)|BP 24",
        "6-pole lowpass (36 dB)|LP 36",   "6-pole highpass (36 dB)|HP 36",   "6-pole bandpass (36 dB)|BP 36",
        "10-pole lowpass (60 dB)|LP 60",  "10-pole highpass (60 dB)|HP 60",  "10-pole bandpass (60 dB)|BP 60",
        "12-pole lowpass (72 dB)|LP 72",  "12-pole highpass (72 dB)|HP 72",  "12-pole bandpass (72 dB)|BP 72"};

    static int32_t slope_at_position(int32_t position) noexcept;
    // Slopes 9..11 and any outside the table read as position 0.
    static int32_t position_of_slope(int32_t slope) noexcept;
};

} // namespace dsp::sampler
