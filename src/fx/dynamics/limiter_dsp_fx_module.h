#pragma once
// The limiter (type 12): a look-ahead peak limiter of 1 ms. The input is divided by the
// threshold, so the threshold becomes full scale, and a gain envelope ramped up geometrically
// over the look-ahead before every peak and released exponentially after it keeps the result
// at or below full scale; the output gain (at most 0 dB) sets the ceiling.
#include <memory>
#include <string>

#include "base/memory/buffers.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/dynamics/dynamics_meters.h"

namespace dsp::sampler {

// The settings in chunk order, with the insert menu's defaults.
struct limiter_settings {
    float stored_gain_db = 0.0f; // kept with the preset, no effect
    float threshold_db = -4.0f;
    float stored_time_ms = 5.0f; // kept with the preset, no effect
    float release_ms = 120.0f;
    float output_gain_db = -0.3f;
};

class limiter_dsp_fx_module : public metered_dsp_fx_module<2> {
public:
    static constexpr int32_t type_id = 12;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t ring_size = 1024;

    using settings = limiter_settings;

    limiter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                          const settings& s = settings());
    ~limiter_dsp_fx_module() override;

    static std::unique_ptr<limiter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "limiter"; }
    const char* get_short_name() const override { return "limiter"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 3; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameter index's value from a control value, quantised to its step; the parameter
    // interface does the same and then raises the changed flag.
    void set_value_normalized(int32_t index, float value) noexcept;
    const values::volume<-42, 0, 10>& get_threshold() const noexcept { return threshold_; }
    const values::time_frames<10>& get_release() const noexcept { return release_; }
    const values::volume<-24, 0, 10>& get_output_gain() const noexcept { return output_gain_; }

    // The editor's peak readout: the largest output level of the channels in use, and its reset.
    float get_max_level() const noexcept { return output_max_level(); }
    void reset_max_levels() noexcept { meters_.reset_extremes(); }
    // The look-ahead in samples at the current rate.
    uint32_t get_look_ahead() const noexcept;

private:
    values::volume<-24, 24, 10> stored_gain_;
    values::volume<-42, 0, 10> threshold_;
    values::time_frames<10> stored_time_;
    values::time_frames<10> release_;
    values::volume<-24, 0, 10> output_gain_;

    struct channel_state {
        double m = 1.0;    // release envelope
        double peak = 1.0; // the last peak
        int32_t since_peak = 0;
        uint32_t position = 0;
    };
    std::array<channel_state, dynamics_channels> state_{};
    memory::buffers<float> delay_;
    memory::buffers<float> envelope_;
};

} // namespace dsp::sampler
