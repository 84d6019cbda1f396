#pragma once
// The rotary speaker (type 21): each channel split at a crossover into a drum (low) and a horn
// (high) band, each with its own rotor that modulates its level; the horn's rotor also sweeps a
// short delay line the high band runs through (Doppler), fed back through a 2500 Hz low-pass.
// Rotor speeds are free (Hz) or follow the clock's tempo. On the stereo layout the right
// channel's delay is lengthened by the spread and its horn runs a quarter turn behind the left.
// Then dry/wet and a gliding output gain.
//
// Chunk: 'dfxm' with a 160-byte record, state version 1011: 96 crossover Hz, 100 delay ms,
// 104 spread %, 108 dry wet %, 112 low rate Hz (floats), 116 low rate sync index (int), 120 high
// rate Hz, 124 high rate sync index, 128 low tremolo %, 132 high tremolo %, 136 output gain dB,
// 140 depth ms, 144 option flags; then the preset URL. Versions up to 1010 had no delay or
// spread: those words read as 0.
#include <memory>

#include "base/memory/buffers.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/gain_smoother.h"
#include "fx/core/shared_field.h"

class media_synchronization;

namespace dsp::sampler {

class rotary_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 21;
    static constexpr int32_t state_version = 1011;
    static constexpr int32_t last_version_without_delay = 1010;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t option_sync = 1; // bit 0: rotor speeds follow the tempo
    static constexpr uint32_t max_channels = 10;
    // Lines of exactly 2^16 frames, indexed with 16-bit wrap.
    static constexpr uint32_t line_frames = 65536;
    // The furthest read: the four points of the cubic stay inside the line.
    static constexpr float max_read = 65532.0f;
    static constexpr float doppler_low_pass_hz = 2500.0f;

    // Floats are held to their ranges, the sync indices to 0..38, the flags kept as given. All
    // ten delay lines are made here, so changing the layout later allocates nothing. clock is
    // the instance's, not owned; none runs synced speeds at 120 BPM.
    rotary_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t low_rate_sync,
                         int32_t high_rate_sync, float crossover, float delay, float spread, float dry_wet_mix,
                         float low_rate, float high_rate, float low_tremolo, float high_tremolo, float output_gain,
                         float depth, uint32_t option_flags, const media_synchronization* clock);
    // The insert menu's: "rotary", flags 2, 800 Hz, delay 0, spread 100, mix 100, 0.32 Hz both,
    // tremolos 100 and 50, 0 dB, depth 2.2 ms, free speeds, both sync indices 10.
    static std::unique_ptr<rotary_dsp_fx_module> create_default(const media_synchronization* clock);

    // Null for a chunk that is not whole or is newer than 1011.
    static std::unique_ptr<rotary_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                   const media_synchronization* clock);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // A chunk of this type read with this module's clock, then taken as a preset.
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk, clock_); }
    // The settings and the output gain (its glide keeps this module's length); lines, states
    // and clock stay; then reset.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "rotary"; }
    const char* get_short_name() const override { return "rotary"; }

    void set_channel_info(const audio_channel_info& info) override;
    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // Rotors and lines stand still while bypassed.
    void reset() override;

    int32_t get_parameter_count() const override { return 13; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Per channel; all zero after reset except channel 0's horn, a quarter turn ahead.
    struct channel_state {
        float previous_input;
        float low;
        float high;
        float previous_tap;
        float doppler;
        uint32_t horn_phase;
        uint32_t drum_phase;
        uint16_t write_position;
    };
    const channel_state& get_state(uint32_t channel) const noexcept { return states_[channel]; }
    const float* get_line(uint32_t channel) const noexcept { return lines_.get(channel); }

    // The drum and horn speeds the next block runs at, in Hz.
    float drum_speed() const noexcept;
    float horn_speed() const noexcept;

    // The views write these directly.
    values::straight_float<100, 6400, 1> crossover;
    values::straight_float<0, 250, 10> delay;
    values::straight_float<0, 100, 10> spread;
    values::straight_float<0, 100, 10> dry_wet_mix;
    values::straight_float<0, 10, 100> low_rate;
    values::straight_float<0, 10, 100> high_rate;
    values::straight_float<0, 100, 10> low_tremolo;
    values::straight_float<0, 100, 10> high_tremolo;
    values::straight_float<0, 10, 10> depth;
    shared_field<int32_t> low_rate_sync;
    shared_field<int32_t> high_rate_sync;
    shared_field<uint32_t> option_flags;

    const values::volume<-24, 24, 10>& get_output_gain() const noexcept { return output_gain_; }
    const gain_smoother& get_gain_ramp() const noexcept { return gain_ramp_; }

private:
    struct block_values;
    void process_channel(float* x, uint32_t n, float* line, channel_state& st, const block_values& v,
                         float delay_ms) const noexcept;

    values::volume<-24, 24, 10> output_gain_;
    gain_smoother gain_ramp_;
    memory::buffers<float> lines_;
    channel_state states_[max_channels];
    const media_synchronization* clock_;
};

} // namespace dsp::sampler
