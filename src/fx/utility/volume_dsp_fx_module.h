#pragma once
// The volume effect (type 28): a smoothed, modulatable gain of -24..+24 dB and nothing else.
// The glide and the modulation act on the position (dB + 24) / 48, so a modulation of 0.25
// adds 12 dB, and the gain factor is taken from the modulated position.
//
// Chunk: 'dfxm' with a 160-byte record: 96 the volume in dB (float); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class volume_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 28;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr int32_t destination = 96;

    // The insert menu's: "volume", flags 2, 0 dB.
    volume_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float db);

    static std::unique_ptr<volume_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Volume and ramp from the source; modulators stay, the ramp keeps this module's length.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "volume"; }
    const char* get_short_name() const override { return "volume"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override {}

    int32_t get_parameter_count() const override { return 1; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { modifiers_.clear(); }
    bool is_modulation_target(int32_t index) const override { return index == 0 || index == -1; }
    int32_t get_modulation_target(int32_t index) const override { return index == 0 ? destination : 0; }
    const char* get_parameter_name(int32_t index) const override { return index == 0 ? "volume" : ""; }
    const char* get_parameter_short_name(int32_t index) const override { return index == 0 ? "vol." : ""; }
    parameter_reading read_parameter(int32_t index) const override {
        return index == 0 ? parameter_reading::of(volume_.get_db(), 1, "dB") : dsp_fx_module::read_parameter(index);
    }

    // Parameter 0, from the parameter and from the view (which knows it as set_gain_normalized).
    void set_volume_normalized(float x) noexcept;
    void set_gain_normalized(float x) noexcept { set_volume_normalized(x); }

    const values::volume<-24, 24, 10>& get_volume() const noexcept { return volume_; }
    const value_ramp& get_ramp() const noexcept { return ramp_; }

    // The gain factor of a position 0..1 (clamped): 2^((p 48 - 24) / 6).
    static float gain_of_position(float position) noexcept;

private:
    values::volume<-24, 24, 10> volume_;
    value_ramp ramp_;
    dsp::modifier::value_modifier_list modifiers_;
    // The gain of the last resting position, so a block at rest computes no exponential.
    float rest_position_ = -1.0f;
    float rest_gain_ = 0.0f;
};

} // namespace dsp::sampler
