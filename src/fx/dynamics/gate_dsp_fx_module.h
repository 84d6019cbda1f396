#pragma once
// The gate (type 14): opens when a sample reaches the threshold, rising exponentially with the
// attack, holds for the hold time after the last such sample, then closes with the release.
// Each channel is gated by its own signal.
//
// The side-chain gate (type 15): ten settings and eighteen meters for its view; it has no
// detector and no side-chain input, and passes the audio unchanged.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/dynamics/dynamics_meters.h"

namespace dsp::sampler {

// The settings in chunk order, with the insert menu's defaults.
struct gate_settings {
    float threshold_db = -20.0f;
    float stored_level_db = 0.0f; // kept with the preset, no effect
    float attack_ms = 0.3f;
    float hold_ms = 150.0f;
    float release_ms = 100.0f;
};

class gate_dsp_fx_module : public metered_dsp_fx_module<2> {
public:
    static constexpr int32_t type_id = 14;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    using settings = gate_settings;

    gate_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s = settings());

    static std::unique_ptr<gate_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "gate"; }
    const char* get_short_name() const override { return "gate"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 4; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameter index's value from a control value, quantised to its step; the parameter
    // interface does the same and then raises the changed flag.
    void set_value_normalized(int32_t index, float value) noexcept;
    const values::volume<-78, 0, 10>& get_threshold() const noexcept { return threshold_; }
    const values::time_frames<10>& get_attack() const noexcept { return attack_; }
    const values::time_frames<10>& get_hold() const noexcept { return hold_; }
    const values::time_frames<10>& get_release() const noexcept { return release_; }

    float get_max_level() const noexcept { return output_max_level(); }
    void reset_max_levels() noexcept { meters_.reset_extremes(); }
    float get_gain(std::size_t channel) const noexcept { return state_[channel].gain; }

private:
    values::volume<-78, 0, 10> threshold_;
    values::volume<-120, 0, 10> stored_level_;
    values::time_frames<10> attack_;
    values::time_frames<10> hold_;
    values::time_frames<10> release_;

    struct channel_state {
        float gain = 0.0f;
        uint32_t hold = 0; // samples since the last one at or above the threshold
    };
    std::array<channel_state, dynamics_channels> state_{};
};

class sc_gate_dsp_fx_module : public metered_dsp_fx_module<2> {
public:
    static constexpr int32_t type_id = 15;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t value_count = 10;

    // In chunk order: a level, a ratio (1..15), a time (1..1000 ms), seven levels. The insert
    // menu passes all 0, which clamps the ratio and time to 1.
    sc_gate_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                          const std::array<float, value_count>& v = {});

    static std::unique_ptr<sc_gate_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "sc gate"; }
    const char* get_short_name() const override { return "sc gate"; }

    void set_sample_rate(float rate) override;
    // The audio passes unchanged; the meters only fall, bypassed or not.
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override { meters_.reset_extremes(); }

    int32_t get_parameter_count() const override { return 0; }
    float get_parameter(int32_t) const override { return -1.0f; }
    void set_parameter(int32_t, float) override {}

    // The ten values in chunk order, as the view reads them.
    std::array<float, value_count> get_values() const noexcept;
    // Value i (chunk order) from a control value and back: quantised to its step (0.1 dB, 0.1,
    // 0.1 ms); the view writes them, nothing else does. Outside 0..9 nothing, and -1.
    void set_value_normalized(std::size_t i, float value) noexcept;
    float get_value_normalized(std::size_t i) const noexcept;

private:
    values::dsp_parameter* value_at(std::size_t i) noexcept;

    values::volume<-120, 0, 10> level_;
    values::straight_float<1, 15, 10> ratio_;
    values::time_frames<10> time_;
    std::array<values::volume<-120, 0, 10>, 7> levels_;
};

} // namespace dsp::sampler
