#pragma once
// The analog clipper (type 16, "time clipper" in the chooser): the input raised by the gain,
// soft-clipped at a threshold that a sine LFO (free or synced to the clock) lowers by up to the
// amount, then the output gain. The clip curve (a cubic that flattens out at the threshold) is
// in fx/modulation/modulation_constants.h; the output never exceeds threshold x output gain.
//
// Chunk: 'dfxm' with a 160-byte record, state version 1001: 96 threshold dB, 100 gain dB,
// 104 amount %, 108 frequency Hz, 112 output gain dB (floats), 116 option word, 120 speed
// (tempo index); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"

class media_synchronization;

namespace dsp::sampler {

class analog_clipper_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 16;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t option_sync = 1;

    // Values held to their ranges, the speed to 0..38; the option word kept as given.
    analog_clipper_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t speed,
                                 uint32_t option_word, float threshold, float gain, float amount, float frequency,
                                 float output_gain, const media_synchronization* clock);
    // The insert menu's: "analog clipper", flags 2, speed 21, synced, -20 dB, 9 dB, 90 %, 8 Hz, 0 dB.
    static std::unique_ptr<analog_clipper_dsp_fx_module> create_default(const media_synchronization* clock);
    static std::unique_ptr<analog_clipper_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                           const media_synchronization* clock);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // A chunk of this type read with this module's clock, then taken as a preset.
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk, clock_); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "analog clipper"; }
    const char* get_short_name() const override { return "analog clip."; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // The LFO restarts at its top, where the threshold stands lowest.
    void reset() override;

    int32_t get_parameter_count() const override { return 7; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's output-gain write: 0.1 dB steps and the processing copy.
    void set_output_gain_normalized(float x) noexcept;
    // The clip curve at a threshold of 1.
    static float clip(float u) noexcept;
    float lfo_speed_hz() const noexcept;

    values::volume<-42, 0, 10> threshold;
    values::volume<0, 12, 10> gain;
    values::straight_float<0, 90, 10> amount;
    values::straight_float<0, 10, 100> frequency;
    shared_field<uint32_t> option_word;
    shared_field<int32_t> speed;

    const values::volume<-24, 24, 10>& get_output_gain() const noexcept { return output_gain_; }
    float get_output_factor() const noexcept { return output_factor_.load(); }

private:
    values::volume<-24, 24, 10> output_gain_;
    shared_field<float> output_factor_; // the processing copy of the output gain's factor
    uint32_t lfo_phase_ = 0;
    const media_synchronization* clock_;
};

} // namespace dsp::sampler
