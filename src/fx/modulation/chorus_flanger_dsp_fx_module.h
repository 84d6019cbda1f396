#pragma once
// The chorus (type 17) and the flanger (type 18): per channel a delay line read through the
// rotary's modulated tap, its length swept by a sine LFO (free or synced to the clock) between
// a base delay and the base plus amount x sweep, a first-order low-pass ("hf damp") on the wet
// path, and on the stereo layout the right channel's LFO a spread x half a turn behind. The
// flanger feeds the damped tap back into its line. Output: dry x (1 - m) + wet x m, where m
// glides to mix x 0.005. Voicing constants: fx/modulation/modulation_constants.h.
//
// Chunk: 'dfxm' with a 160-byte record, state version 1001, one word per parameter in
// parameter order from offset 96 (floats in their units, the option word, the speed's tempo
// index); then the preset URL. Chorus: 96 amount %, 100 frequency Hz, 104 hf damp Hz, 108
// spread %, 112 dry wet mix %, 116 option word, 120 speed. Flanger: 96 amount, 100 frequency,
// 104 dry wet mix, 108 hf damp, 112 feedback %, 116 spread, 120 option word, 124 speed.
#include <memory>
#include <span>

#include "base/memory/buffers.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

class media_synchronization;

namespace dsp::sampler {

class fx_chunk_reader;

// Everything a chorus or flanger stores; the chorus keeps no feedback.
struct modulated_delay_settings {
    float amount;
    float frequency;
    float hf_damp;
    float spread;
    float dry_wet_mix;
    float feedback;
    uint32_t option_word;
    int32_t speed;
};

class modulated_delay_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t option_sync = 1;
    static constexpr uint32_t max_channels = 10;
    // The longest line any rate gets: rates past about 2 MHz (no host has one) sweep shorter.
    static constexpr uint32_t max_line_frames = 65536;

    // What a parameter index stands for; each type lists its own order.
    enum class role { amount, frequency, hf_damp, spread, dry_wet_mix, feedback, sync, speed };

    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    // Sizes the lines for the longest delay at this rate; the block never grows them.
    void set_sample_rate(float rate) override;
    void set_channel_info(const audio_channel_info& info) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return int32_t(roles_.size()); }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The views' setters: amount in 0.1 % steps; the mix too, and its ramp glides to mix x 0.005.
    void set_amount_normalized(float x) noexcept { amount.set_normalized(x); }
    void set_dry_wet_mix_normalized(float x) noexcept;

    uint32_t get_line_frames() const noexcept { return line_mask_ + 1; }
    const value_ramp& get_mix_ramp() const noexcept { return mix_ramp_; }
    uint32_t get_lfo_phase() const noexcept { return lfo_phase_; }
    float lfo_speed_hz() const noexcept;
    // Frames of the base delay at the current rate.
    float base_delay_frames() const noexcept;

    values::straight_float<0, 100, 10> amount;
    values::straight_float<0, 10, 100> frequency;
    values::straight_float<1000, 20000, 1> hf_damp;
    values::straight_float<0, 100, 10> spread;
    values::straight_float<0, 100, 10> dry_wet_mix;
    values::straight_float<0, 100, 10> feedback;
    shared_field<uint32_t> option_word;
    shared_field<int32_t> speed; // tempo index, held to 0..38

protected:
    struct voicing {
        float base_ms;
        float sweep_ms;
        float feedback_limit; // 0: no feedback path
    };
    modulated_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                  const modulated_delay_settings& s, const media_synchronization* clock,
                                  std::span<const role> roles, voicing v);
    // The settings a chunk's record holds for a type's parameter order, clamped on construction.
    static modulated_delay_settings settings_of(const fx_chunk_reader& r, std::span<const role> roles) noexcept;
    const media_synchronization* clock() const noexcept { return clock_; }

private:
    struct channel_state {
        uint32_t write_position;
        float previous_tap;
        float damped;
    };

    uint32_t wanted_mask(float rate) const noexcept;

    std::span<const role> roles_;
    voicing voicing_;
    value_ramp mix_ramp_;
    memory::buffers<float> lines_;
    uint32_t line_mask_;
    channel_state states_[max_channels];
    uint32_t lfo_phase_ = 0;
    const media_synchronization* clock_;
};

class chorus_dsp_fx_module : public modulated_delay_dsp_fx_module {
public:
    static constexpr int32_t type_id = 17;

    chorus_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t speed,
                         uint32_t option_word, float amount, float frequency, float hf_damp, float spread,
                         float dry_wet_mix, const media_synchronization* clock);
    // The insert menu's: "chorus", flags 2, speed 10, synced, amount 30, 0.5 Hz, 14000 Hz,
    // spread 100, mix 50.
    static std::unique_ptr<chorus_dsp_fx_module> create_default(const media_synchronization* clock);
    static std::unique_ptr<chorus_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                   const media_synchronization* clock);
    // A chunk of this type read with this module's clock, then taken as a preset.
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk, clock()); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "chorus"; }
    const char* get_short_name() const override { return "chorus"; }
};

class flanger_dsp_fx_module : public modulated_delay_dsp_fx_module {
public:
    static constexpr int32_t type_id = 18;

    flanger_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t speed,
                          uint32_t option_word, float amount, float frequency, float dry_wet_mix, float feedback,
                          float hf_damp, float spread, const media_synchronization* clock);
    // The insert menu's: "flanger", flags 2, speed 10, synced, amount 15, 0.28 Hz, mix 100,
    // feedback 54, 4400 Hz, spread 2.
    static std::unique_ptr<flanger_dsp_fx_module> create_default(const media_synchronization* clock);
    static std::unique_ptr<flanger_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                    const media_synchronization* clock);
    // A chunk of this type read with this module's clock, then taken as a preset.
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk, clock()); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "flanger"; }
    const char* get_short_name() const override { return "flanger"; }
};

} // namespace dsp::sampler
