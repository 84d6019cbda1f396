#pragma once
// The xy panorama (type 35): places the left input (X) and the right input (Y) independently
// between the two outputs with a linear law; both places take modulation. X = -100 and
// Y = 100, its defaults, leave the signal as it is. Acts on two channels only.
//
// Chunk: 'dfxm' with a 160-byte record: 96 X, 100 Y (floats, -100..100); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class xy_panorama_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 35;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // The insert menu's: "xy panorama", flags 2, X -100, Y 100.
    xy_panorama_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float x, float y);

    static std::unique_ptr<xy_panorama_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Places and ramps from the source; modulators and ramp lengths stay.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "xy panorama"; }
    const char* get_short_name() const override { return "xy pan"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override {}

    // Parameter 2 ("panorama") is parameter 0 under another name.
    int32_t get_parameter_count() const override { return 3; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override { return index >= -1 && index <= 1; }
    int32_t get_modulation_target(int32_t index) const override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    void set_left_position(float x) noexcept;
    void set_right_position(float x) noexcept;
    void set_pan_left_normalized(float x) noexcept { set_left_position(x); }
    void set_pan_right_normalized(float x) noexcept { set_right_position(x); }

    float get_x() const noexcept { return x_.get(); }
    float get_y() const noexcept { return y_.get(); }

private:
    values::straight_float<-100, 100, 10> x_;
    values::straight_float<-100, 100, 10> y_;
    value_ramp x_ramp_;
    value_ramp y_ramp_;
    dsp::modifier::value_modifier_list x_modifiers_;
    dsp::modifier::value_modifier_list y_modifiers_;
};

} // namespace dsp::sampler
