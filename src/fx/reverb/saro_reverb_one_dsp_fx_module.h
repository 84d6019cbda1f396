#pragma once
// The algorithmic reverb that layers of the Saro sibling carry (type 43, "reverb one"): the
// reverb network with nine room models, separate dry and wet levels (wet = wet / 100 x 0.05 x
// level) that glide over 100 ms. The insert menu does not offer it; layer import and the chain
// loader make it.
//
// Chunk: 'dfxm' with a 160-byte record: 96 model (int), 100 level dB, 104 size ms, 108 spread,
// 112 hf cut Hz, 116 pre delay ms, 120 dry mix, 124 wet mix (floats); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"
#include "fx/reverb/saro_reverb_network.h"

namespace dsp::sampler {

class saro_reverb_one_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 43;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // Values are clamped to their ranges (the model to 0..8); the model is stored without
    // applying its room values.
    saro_reverb_one_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t model,
                                  float level_db, float size_ms, float spread, float hf_cut, float pre_delay_ms,
                                  float dry, float wet);
    // The one a Saro layer import adds: "reverb", id -7, flags 11 (bypassed), model 0, 0 dB,
    // 4000 ms, spread 100, 20000 Hz, 20 ms, dry 100, wet 25.
    static std::unique_ptr<saro_reverb_one_dsp_fx_module> create_for_layer_import();

    static std::unique_ptr<saro_reverb_one_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Values, model and both smoothed gains (their lengths stay this module's); then reset.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "reverb one"; }
    const char* get_short_name() const override { return "reverb"; }

    // Sizes the network for the rate (allocates) and clears it.
    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    // The tails stay in memory while bypassed.
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    // Short enough as they are.
    const char* get_parameter_short_name(int32_t index) const override { return get_parameter_name(index); }
    parameter_reading read_parameter(int32_t index) const override;

    // The view's setters (control values 0..1); they leave the changed flag alone.
    void set_wet_mix(float x) noexcept;
    void set_dry_mix(float x) noexcept;
    void set_wet_mix_normalized(float x) noexcept { set_wet_mix(x); }
    void set_recalculate(bool on) noexcept { recalculate_ = on ? 1 : 0; }
    void set_update_flag(uint8_t value) noexcept { recalculate_ = value; }
    // Stores the model; a model 0..8 also takes its decay time and pre-delay, spread 100 and
    // hf cut 20000.
    void apply_model(int32_t model) noexcept;

    int32_t get_model() const noexcept { return model_.load(); }
    const values::volume<-120, 0, 10>& get_level() const noexcept { return level_; }
    const values::time_frames<1>& get_size() const noexcept { return size_; }
    float get_spread() const noexcept { return spread_.get(); }
    float get_hf_cut() const noexcept { return hf_cut_.get(); }
    const values::time_frames<10>& get_pre_delay() const noexcept { return pre_delay_; }
    float get_dry() const noexcept { return dry_.get(); }
    float get_wet() const noexcept { return wet_.get(); }
    bool get_recalculate() const noexcept { return recalculate_.load() != 0; }
    const value_ramp& get_dry_ramp() const noexcept { return dry_ramp_; }
    const value_ramp& get_wet_ramp() const noexcept { return wet_ramp_; }
    const saro_reverb_network& get_network() const noexcept { return network_; }
    // wet / 100 x 0.05 x the level's linear gain.
    float wet_gain() const noexcept { return wet_.get() * 0.0005f * level_.get_gain(); }

private:
    shared_field<int32_t> model_;
    values::volume<-120, 0, 10> level_;
    values::time_frames<1> size_;
    values::straight_float<0, 100, 10> spread_;
    values::straight_float<200, 20000, 1> hf_cut_;
    values::time_frames<10> pre_delay_;
    values::straight_float<0, 100, 10> dry_;
    values::straight_float<0, 100, 10> wet_;
    shared_field<uint8_t> recalculate_{1};
    value_ramp dry_ramp_;
    value_ramp wet_ramp_;
    saro_reverb_network network_;
};

} // namespace dsp::sampler
