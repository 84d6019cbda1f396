#pragma once
// The multi-mode filter (type 9): the state-variable filter with one to three stages whose
// low-pass, band-pass and high-pass taps each have their own volume, so it can be any of the
// three or a blend. The volumes weight the taps at every stage.
#include <memory>

#include "fx/filters/svf_dsp_fx_module.h"

namespace dsp::sampler {

class multi_mode_filter_dsp_fx_module : public svf_dsp_fx_module {
public:
    static constexpr int32_t type_id = 9;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // slope 0: one stage, 1: two, anything else three; volumes in dB.
    multi_mode_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                    float frequency, float resonance, float lp_db, float bp_db, float hp_db);
    multi_mode_filter_dsp_fx_module& operator=(const multi_mode_filter_dsp_fx_module& other);

    static std::unique_ptr<multi_mode_filter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    // A preset through the chain: the settings of a multi-mode filter read from a chunk, at once.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "multi mode filter"; }
    const char* get_short_name() const override { return "m. m. filter"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    int32_t get_parameter_count() const override { return 6; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    using volume_type = values::volume<-120, 0, 10>;
    enum output : int32_t { low_pass = 0, band_pass = 1, high_pass = 2 };
    const volume_type& get_volume(output which) const noexcept { return volumes_[which]; }
    const volume_type& get_lp_volume() const noexcept { return volumes_[low_pass]; }
    const volume_type& get_bp_volume() const noexcept { return volumes_[band_pass]; }
    const volume_type& get_hp_volume() const noexcept { return volumes_[high_pass]; }
    const value_ramp& get_volume_ramp(output which) const noexcept { return ramps_[which]; }

    // An output's level from a control value (parameters 2 to 4), for the view and the parameter
    // interface alike: in tenths of a dB from -120 (silent) to 0, its gain the target the
    // output's ramp glides to. Values below 0 and NaN count as 0; no changed flag.
    void set_volume_normalized(output which, float x) noexcept;

private:
    volume_type volumes_[3];
    value_ramp ramps_[3];
};

} // namespace dsp::sampler
