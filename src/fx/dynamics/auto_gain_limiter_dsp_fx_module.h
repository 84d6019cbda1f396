#pragma once
// The auto gain limiter (type 13): a limiter with a 1 ms delay whose gain comes from a
// limiting table (the compressor's construction with an infinite ratio), smoothed by a 25 Hz
// low-pass, with a makeup gain of 1 / threshold so that the threshold comes out at full scale.
// Made only from stored chunks; the view writes its four values directly.
#include <array>
#include <limits>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/dynamics/dynamics_meters.h"

namespace dsp::sampler {

// The settings in chunk order; the type has no defaults of its own.
struct auto_gain_limiter_settings {
    float input_gain_db;
    float threshold_db;
    float release_ms;
    float soft_knee;
};

class auto_gain_limiter_dsp_fx_module : public metered_dsp_fx_module<2> {
public:
    static constexpr int32_t type_id = 13;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t table_steps = 1024;
    static constexpr uint32_t ring_size = 8192;

    using settings = auto_gain_limiter_settings;

    auto_gain_limiter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                    const settings& s);
    ~auto_gain_limiter_dsp_fx_module() override;

    static std::unique_ptr<auto_gain_limiter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "auto gain limiter"; }
    const char* get_short_name() const override { return "auto lim."; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 0; }
    float get_parameter(int32_t) const override { return -1.0f; }
    // No parameters: not even the changed flag moves.
    void set_parameter(int32_t, float) override {}

    float get_max_level() const noexcept { return output_max_level(); }
    void reset_max_levels() noexcept { meters_.reset_extremes(); }

    // The view's values.
    values::volume<-24, 24, 10>& input_gain() noexcept { return input_gain_; }
    values::volume<-18, 0, 10>& threshold() noexcept { return threshold_; }
    values::time_frames<10>& release() noexcept { return release_; }
    values::straight_float<0, 100, 10>& soft_knee() noexcept { return soft_knee_; }
    // After a new threshold or knee: the next block builds its table again.
    void request_curve_rebuild() noexcept { curve_rebuild_ = 1; }
    bool is_curve_rebuild_pending() const noexcept { return curve_rebuild_.load() != 0; }

    // The table as of the last block (entries 0..1025), and the delay in samples.
    const float* get_gain_table() const noexcept { return table_.data(); }
    uint32_t get_delay() const noexcept;
    // A channel's envelope and smoothed gain, as stored between blocks.
    float get_envelope(std::size_t channel) const noexcept { return state_[channel].e; }
    float get_smoothed_gain(std::size_t channel) const noexcept { return state_[channel].s; }
    // Tables are rebuilt only when threshold, knee or rate changed; for a comparison of cost,
    // a module may rebuild at every block instead.
    void set_rebuild_every_block(bool on) noexcept { rebuild_always_ = on; }

private:
    void update_table() noexcept;

    values::volume<-24, 24, 10> input_gain_;
    values::volume<-18, 0, 10> threshold_;
    values::time_frames<10> release_;
    values::straight_float<0, 100, 10> soft_knee_;

    std::array<float, table_steps + 2> table_{};
    // What the table was built from; a NaN threshold forces the first build.
    float table_threshold_db_ = std::numeric_limits<float>::quiet_NaN();
    float table_knee_ = 0.0f;
    float table_rate_ = 0.0f;
    bool rebuild_always_ = false;
    shared_field<uint8_t> curve_rebuild_{0};

    struct channel_state {
        float e = 0.0f; // envelope
        float v = 0.0f; // table gain of the previous sample
        float s = 0.0f; // smoothed gain
        uint32_t position = 0;
    };
    std::array<channel_state, dynamics_channels> state_{};
    std::unique_ptr<float[]> rings_; // dynamics_channels rings of ring_size
};

} // namespace dsp::sampler
