#pragma once
// The tube distortion (type 22): a first-order low cut, the drive into one of three tube
// curves (symmetric, asymmetric I, asymmetric II), a first-order high damp and the output
// gain. The drive takes modulation (destination 83) on its knob position.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/distortion/distortion_sections.h"

namespace dsp::sampler {

class tube_distortion_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 22;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t max_channels = 10; // channels past these pass unchanged
    static constexpr int32_t drive_destination = 83;

    // As the layer import makes it: the insert menu's start values.
    tube_distortion_dsp_fx_module(const std::string& instance_name, int32_t id);
    // shape 0..2; drive 0..60 dB, low cut 20..500 Hz, high damp 1000..20000 Hz, output -60..0 dB.
    tube_distortion_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t shape,
                                  float drive, float low_cut, float high_damp, float output_gain);
    static std::unique_ptr<tube_distortion_dsp_fx_module> create_default();
    static std::unique_ptr<tube_distortion_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    // The shape menu's items, long label and the control's short one.
    static constexpr const char* shape_labels[] = {"symmetric|sym.", "asymmetric I|asym. I", "asymmetric II|asym. II"};

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "tube distortion"; }
    const char* get_short_name() const override { return "tube dist."; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 5; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    // The parameter's formula without marking the module changed: the view's own writes.
    void apply_parameter(int32_t index, float value) noexcept;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 0; }
    int32_t get_modulation_target(int32_t index) const override { return index == 0 ? drive_destination : 0; }
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { drive_modifiers_.clear(); }

    // The drive's setter shared by the view and automation: 0.1 dB steps, position dB / 60.
    void set_drive_normalized(float x) noexcept;

    float get_drive() const noexcept { return drive_.get_db(); }
    float get_drive_position() const noexcept { return drive_position_.load(); }
    float get_low_cut() const noexcept { return low_cut_.load(); }
    float get_high_damp() const noexcept { return high_damp_.load(); }
    float get_output_gain() const noexcept { return output_gain_.get_db(); }
    int32_t get_shape() const noexcept { return shape_.load(); }

private:
    shared_field<int32_t> shape_;
    values::volume<0, 60, 10> drive_;
    shared_field<float> drive_position_;
    shared_field<float> low_cut_, high_damp_;
    values::volume<-60, 0, 10> output_gain_;
    shared_field<float> output_linear_;
    dsp::modifier::value_modifier_list drive_modifiers_;

    struct channel_state {
        distortion::first_order low_cut, high_damp;
    };
    std::array<channel_state, max_channels> state_{};
    float filtered_low_cut_ = 0.0f, filtered_high_damp_ = 0.0f, filtered_rate_ = 0.0f;
};

} // namespace dsp::sampler
