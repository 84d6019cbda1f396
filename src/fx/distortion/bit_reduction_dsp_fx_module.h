#pragma once
// The bit reduction (type 33): a sample-rate reduction (each value held for sample rate /
// resample rate frames, or glided to when interpolation is on), a quantiser to the bit depth
// (2^bits levels over -1..1) and the output drive, clipped to -1..1. The bit depth takes
// modulation (destination 84) on its knob position.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/distortion/distortion_sections.h"

namespace dsp::sampler {

class bit_reduction_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 33;
    static constexpr int32_t state_version = 1002;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t max_channels = 10; // channels past these pass unchanged
    static constexpr int32_t bits_destination = 84;
    static constexpr uint32_t option_no_interpolation = 1;

    // options (bit 0: no interpolation), bits 2..24, resample rate 100..44100 Hz, drive 0..48 dB.
    bit_reduction_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t options,
                                float bits, float resample_rate, float output_drive);
    static std::unique_ptr<bit_reduction_dsp_fx_module> create_default();
    static std::unique_ptr<bit_reduction_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "bit reduction"; }
    const char* get_short_name() const override { return "bit red."; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 3; }
    // The linear positions: (bits - 2) / 22, (rate - 100) / 44000, dB / 48.
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 0; }
    int32_t get_modulation_target(int32_t index) const override { return index == 0 ? bits_destination : 0; }
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { bits_modifiers_.clear(); }

    // The view's setters; each also sets the modulation position in its knob's scale.
    void set_bit_reduction_normalized(float x) noexcept;
    void set_resample_rate_normalized(float x) noexcept;
    void set_output_drive_normalized(float x) noexcept;

    float get_bits() const noexcept { return bits_.load(); }
    float get_resample_rate() const noexcept { return rate_.load(); }
    float get_output_drive() const noexcept { return drive_.get_db(); }
    float get_bits_position() const noexcept { return bits_position_.load(); }
    float get_rate_position() const noexcept { return rate_position_.load(); }
    float get_drive_position() const noexcept { return drive_position_.load(); }
    int32_t get_options() const noexcept { return options_.load(); }
    void set_options(int32_t options) noexcept { options_ = options; }

private:
    void set_positions() noexcept;

    shared_field<int32_t> options_;
    shared_field<float> bits_, rate_;
    values::volume<0, 48, 10> drive_;
    shared_field<float> bits_position_, rate_position_, drive_position_;
    dsp::modifier::value_modifier_list bits_modifiers_;

    struct channel_state {
        float held = 0.0f;     // the value being held
        float previous = 0.0f; // the one before, where interpolation starts
    };
    std::array<channel_state, max_channels> state_{};
    double phase_ = 0.0; // counts up by the resample rate each frame, a new value at the sample rate
};

} // namespace dsp::sampler
