#pragma once
// The phaser (type 20): per channel a chain of first-order all-pass stages whose corner the
// LFO sweeps between the start and the start-plus-range positions of an exponential frequency
// scale, the chain's end fed back into its input, and the chain mixed with the dry signal. On
// the stereo layout the right channel's LFO runs spread x half a turn behind. Start frequency,
// range, feedback and dry wet glide (value / 100) and take modulators (destinations 97..100).
// Voicing constants: fx/modulation/modulation_constants.h.
//
// Chunk: 'dfxm' with a 160-byte record, state version 1001: 96 frequency Hz, 100 start
// frequency %, 104 range %, 108 feedback %, 112 spread %, 116 dry wet (floats), 120 option word,
// 124 speed (tempo index); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"
#include "fx/modulation/modulation_constants.h"

class media_synchronization;

namespace dsp::sampler {

class phaser_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 20;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t option_sync = 1;
    static constexpr uint32_t max_channels = 10;
    static constexpr uint32_t stages = modulation_constants::phaser_stages;
    // Parameters 1, 2, 3 and 5 take modulators, in this order of destinations.
    static constexpr int32_t first_destination = 97;

    // Values held to their ranges, the speed to 0..38; the option word kept as given.
    phaser_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, uint32_t option_word,
                         int32_t speed, float frequency, float start_frequency, float range, float feedback,
                         float spread, float dry_wet, const media_synchronization* clock);
    // The insert menu's: "phaser", flags 2, synced, speed 15, 2 Hz, start 100, range 50,
    // feedback 100, spread 100, dry wet 50.
    static std::unique_ptr<phaser_dsp_fx_module> create_default(const media_synchronization* clock);
    static std::unique_ptr<phaser_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                   const media_synchronization* clock);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // A chunk of this type read with this module's clock, then taken as a preset.
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk, clock_); }
    // Settings and ramps (keeping this module's glide length); modulators stay; then reset.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "phaser"; }
    const char* get_short_name() const override { return "phaser"; }

    void set_sample_rate(float rate) override;
    void set_channel_info(const audio_channel_info& info) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override;
    int32_t get_modulation_target(int32_t index) const override;

    // The views' setters: 0.1 % steps, and the ramp glides to value / 100.
    void set_start_frequency_normalized(float x) noexcept;
    void set_range_normalized(float x) noexcept;
    void set_feedback_normalized(float x) noexcept;
    void set_dry_wet_normalized(float x) noexcept;

    // The scale: a position 0..2 (start plus range x LFO, in whole settings) in Hz, before the
    // limit below Nyquist.
    static float frequency_at(float position) noexcept;
    // The coefficient c of a stage (c x + x1 - c y1) with its corner at hz; the stage turns
    // the phase by 90 degrees there.
    static float all_pass_coefficient(float hz, float rate) noexcept;

    float lfo_speed_hz() const noexcept;
    uint32_t get_lfo_phase() const noexcept { return lfo_phase_; }
    const value_ramp& get_ramp(int32_t parameter) const noexcept;

    values::straight_float<0, 10, 100> frequency;
    values::straight_float<0, 100, 10> start_frequency;
    values::straight_float<0, 100, 10> range;
    values::straight_float<0, 100, 10> feedback;
    values::straight_float<0, 100, 10> spread;
    values::volume<0, 100, 10> dry_wet; // the dB value read as a percentage
    shared_field<uint32_t> option_word;
    shared_field<int32_t> speed;

private:
    enum ramp_index { start_ramp, range_ramp, feedback_ramp, dry_wet_ramp, ramp_count };
    static int32_t ramp_of(int32_t parameter) noexcept;

    struct channel_state {
        float in[stages];
        float out[stages];
        float last; // the chain's last output, fed back
    };

    value_ramp ramps_[ramp_count];
    dsp::modifier::value_modifier_list modifiers_[ramp_count];
    channel_state states_[max_channels];
    uint32_t lfo_phase_ = 0;
    const media_synchronization* clock_;
};

} // namespace dsp::sampler
