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

    using volume_type = values::volume<-120, 0, 10>;
    const volume_type& get_lp_volume() const noexcept { return lp_; }
    const volume_type& get_bp_volume() const noexcept { return bp_; }
    const volume_type& get_hp_volume() const noexcept { return hp_; }

private:
    volume_type lp_, bp_, hp_;
    value_ramp lp_ramp_, bp_ramp_, hp_ramp_;
};

} // namespace dsp::sampler
