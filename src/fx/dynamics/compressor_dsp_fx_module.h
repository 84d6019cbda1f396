#pragma once
// The compressor (type 4): a feed-forward compressor. A mean-square follower measures each
// channel, the gain comes from a precomputed table with a softened knee, attack and release
// smooth the reduction, and the reduction is applied to the signal delayed by the look-ahead.
// The delay is not reported as latency. Input and output gains glide over 100 ms. Each
// channel feeds an input, an output and a gain-reduction meter.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/value_ramp.h"
#include "fx/dynamics/dynamics_meters.h"

namespace dsp::sampler {

// The settings in chunk order, with the insert menu's defaults.
struct compressor_settings {
    float threshold_db = -25.0f;
    float ratio = 3.0f;
    float attack_ms = 14.0f;
    float release_ms = 50.0f;
    float input_gain_db = 0.0f;
    float output_gain_db = 2.5f;
    float soft_knee = 100.0f;
    float look_ahead_ms = 2.5f;
};

class compressor_dsp_fx_module : public metered_dsp_fx_module<3> {
public:
    static constexpr int32_t type_id = 4;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t table_steps = 4096;
    static constexpr uint32_t ring_size = 1024;

    using settings = compressor_settings;

    compressor_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                             const settings& s = settings());
    ~compressor_dsp_fx_module() override;

    // Null for a chunk that is not whole or of a newer state version.
    static std::unique_ptr<compressor_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "compressor"; }
    const char* get_short_name() const override { return "compressor"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // ---- for the view and the tests ----
    // Parameter index's value from a control value: quantised to its step, a gain's ramp sent
    // towards it, and for all but the gains the curve marked for a rebuild at the next block.
    // The parameter interface does the same and then raises the changed flag; the view reads
    // its controls back itself.
    void set_value_normalized(int32_t index, float value) noexcept;
    const values::volume<-48, 0, 10>& get_threshold() const noexcept { return threshold_; }
    const values::straight_float<1, 15, 100>& get_ratio() const noexcept { return ratio_; }
    const values::time_frames<10>& get_attack() const noexcept { return attack_; }
    const values::time_frames<10>& get_release() const noexcept { return release_; }
    const values::volume<-24, 24, 10>& get_input_gain() const noexcept { return input_gain_; }
    const values::volume<-24, 24, 10>& get_output_gain() const noexcept { return output_gain_; }
    const values::straight_float<0, 100, 10>& get_soft_knee() const noexcept { return soft_knee_; }
    const values::time_frames<10>& get_look_ahead() const noexcept { return look_ahead_; }
    const value_ramp& get_input_ramp() const noexcept { return input_ramp_; }
    // The rebuild mark: set by the setters, taken by the next block.
    bool is_curve_changed() const noexcept { return recompute_.load() != 0; }
    // The table as of the last rebuild (entries 0..4097).
    const float* get_gain_table() const noexcept { return table_.data(); }
    float get_detector_coefficient() const noexcept { return detector_; }
    float get_knee_cutoff() const noexcept { return knee_cutoff_; }
    const value_ramp& get_output_ramp() const noexcept { return output_ramp_; }
    // The samples by which the output lags the input: the look-ahead, at least one.
    uint32_t get_delay() const noexcept;
    // A channel's mean square and smoothed reduction, as stored between blocks.
    float get_mean_square(std::size_t channel) const noexcept { return state_[channel].m; }
    float get_reduction(std::size_t channel) const noexcept { return state_[channel].z; }

private:
    void rebuild() noexcept;

    values::volume<-48, 0, 10> threshold_;
    values::straight_float<1, 15, 100> ratio_;
    values::time_frames<10> attack_;
    values::time_frames<10> release_;
    values::volume<-24, 24, 10> input_gain_;
    values::volume<-24, 24, 10> output_gain_;
    values::straight_float<0, 100, 10> soft_knee_;
    values::time_frames<10> look_ahead_;
    value_ramp input_ramp_;
    value_ramp output_ramp_;
    shared_field<uint8_t> recompute_{1};

    float detector_ = 0.0f;
    float threshold_db_ = 0.0f;
    float ratio_value_ = 1.0f;
    float knee_cutoff_ = 0.0f;
    std::array<float, table_steps + 2> table_{};

    struct channel_state {
        float z = 0.0f; // smoothed gain reduction
        float m = 0.0f; // mean square
        uint32_t position = 0;
    };
    std::array<channel_state, dynamics_channels> state_{};
    std::unique_ptr<float[]> rings_; // dynamics_channels rings of ring_size
};

} // namespace dsp::sampler
