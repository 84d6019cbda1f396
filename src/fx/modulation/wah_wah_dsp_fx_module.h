#pragma once
// The wah wah (type 65): a four-pole low pass with a mild peak, swept between a low and a high
// corner frequency by a level that glides towards the "sensitivity" setting, upwards at the
// attack rate and downwards at the release rate, multiplicatively. A curve bends the level
// before it becomes a frequency; an output gain comes last. The input is not analysed: the
// effect behaves like a pedal gliding to the position the sensitivity gives.
//
// Each of the two stages is a state-variable filter run four times per sample with the input
// held, so at four times the sample rate; damping 1.08 (a quality of about 0.93).
//
// Chunk: 'dfxm' with a 160-byte record: 96 wah mode (int), 100 sensitivity %, 104 attack ms,
// 108 release ms, 112 curve, 116 output gain dB, 120 low range Hz, 124 high range Hz (floats),
// 128 a reserved word; then the preset URL.
#include <array>
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"

namespace dsp::sampler {

class wah_wah_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 65;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    // Channels with a filter state; any further channels pass unchanged.
    static constexpr uint32_t max_channels = 13;
    // The sweep level never rests below this, and rises from it.
    static constexpr float level_floor = 0.001f;

    struct settings {
        int32_t wah_mode = 0;
        int32_t reserved = 0;
        float sensitivity = 0.0f; // %
        float attack = 70.0f;     // ms
        float release = 140.0f;   // ms
        float curve = 40.0f;
        float output_gain = 0.0f; // dB
        float low_range = 200.0f; // Hz
        float high_range = 2000.0f;
    };

    // Each value is held to its range; mode and reserved word are kept as given. The sweep
    // level starts at the sensitivity.
    wah_wah_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s);
    // The insert menu's: "wah wah", flags 2, and the defaults of settings.
    static std::unique_ptr<wah_wah_dsp_fx_module> create_default();

    static std::unique_ptr<wah_wah_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Every setting and the sweep level; the filter states restart, and the times keep this
    // module's sample rate.
    bool take_settings(dsp_fx_module& source) noexcept override;

    // The mode menu's items: each carries its value beside the text.
    static constexpr const char* mode_labels[] = {"wah wah 0", "wah wah 1"};

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "wah wah"; }
    const char* get_short_name() const override { return "wah wah"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // The filter states only: the sweep level carries on from where it stood.
    void reset() override;

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The shape of the sweep: level (held to 0..1) bent by a curve of -100..100.
    static double shape(float level, float curve) noexcept;
    // The coefficient of a corner frequency: 2 sin(pi f / (4 rate)), held to 0.003..0.95.
    static float coefficient(float hz, float rate) noexcept;

    // The view writes these directly, from the editor thread.
    shared_field<int32_t>& wah_mode() noexcept { return wah_mode_; }
    values::straight_float<0, 100, 10>& sensitivity() noexcept { return sensitivity_; }
    values::time_frames<1>& attack() noexcept { return attack_; }
    values::time_frames<1>& release() noexcept { return release_; }
    values::straight_float<-100, 100, 10>& curve() noexcept { return curve_; }
    values::volume<-24, 24, 10>& output_gain() noexcept { return output_gain_; }
    values::straight_float<10, 20000, 1>& low_range() noexcept { return low_range_; }
    values::straight_float<10, 20000, 1>& high_range() noexcept { return high_range_; }

    float get_level() const noexcept { return level_; }
    int32_t get_reserved() const noexcept { return reserved_.load(); }

private:
    // Per channel: low pass and band pass of stage 1, then of stage 2, and two unused floats.
    using channel_state = std::array<float, 6>;

    // Moves the level over a block of n frames towards the sensitivity.
    void glide(uint32_t n) noexcept;

    shared_field<int32_t> wah_mode_;
    values::straight_float<0, 100, 10> sensitivity_;
    values::time_frames<1> attack_;
    values::time_frames<1> release_;
    values::straight_float<-100, 100, 10> curve_;
    values::volume<-24, 24, 10> output_gain_;
    values::straight_float<10, 20000, 1> low_range_;
    values::straight_float<10, 20000, 1> high_range_;
    shared_field<int32_t> reserved_;
    std::array<channel_state, max_channels> states_{};
    float level_; // audio thread
};

} // namespace dsp::sampler
