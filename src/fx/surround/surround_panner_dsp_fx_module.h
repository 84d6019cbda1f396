#pragma once
// The surround panner (type 52): one or two virtual sources on the circle of speakers; every
// speaker is fed with the source weighted by a gain that falls with its distance to the
// source. Stereo mode pans L and R as two sources, mono mode pans C, surround mode only
// attenuates each channel by its speaker's gain for one source.
#include <array>
#include <memory>

#include "audio/tools/level_meter.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

// The values of a panner, in the order of its constructor and chunk; defaults of a new one.
struct surround_panner_settings {
    int32_t mode = 0;
    int32_t type = 2;
    float angle_l = 0.0f;
    float angle_r = 0.0f;
    float distance_l = 0.0f;
    float distance_r = 0.0f;
    float center_amount = 100.0f;
    float lfe_volume = -120.0f;
    float output_gain = 0.0f;
    float front_max = 0.0f;
    float front_min = -120.0f;
    float center_volume = -12.0f;
    float rear_max = 0.0f;
    float rear_min = -120.0f;
    int32_t reserved = 0;
    float attenuance = 60.0f;
};

class surround_panner_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 52;
    static constexpr int32_t state_version = 1002;
    static constexpr uint32_t record_size = 236;
    static constexpr int32_t meter_count = 9;
    static constexpr int32_t speaker_count = 11;
    static constexpr uint32_t piece_frames = 1024;
    enum mode : int32_t { mode_stereo = 0, mode_mono = 1, mode_surround = 2 };
    enum link : int32_t { link_free = 0, link_x_mirror = 1, link_y_mirror = 2, link_xy_mirror = 3, link_sync = 4 };

    surround_panner_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                  const surround_panner_settings& s);

    // Null for another type, a chunk not whole or a state version above 1002.
    static std::unique_ptr<surround_panner_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    surround_panner_dsp_fx_module& operator=(const surround_panner_dsp_fx_module& other);

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "surround panner"; }
    const char* get_short_name() const override { return "surr. pan"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t, render_buffers&) override {}
    void reset() override {}

    int32_t get_parameter_count() const override { return 13; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The editor's operations on 0..1 values.
    void set_angle_l(float v);
    void set_angle_r(float v);
    void set_distance_l(float v);
    void set_distance_r(float v);
    void set_center_amount(float v);
    void set_attenuance(float v);
    void set_mode(int32_t m) noexcept { mode_ = m; }
    void set_link_type(int32_t t) noexcept { type_ = t; }
    int32_t get_mode() const noexcept { return mode_.load(); }
    int32_t get_link_type() const noexcept { return type_.load(); }
    surround_panner_settings get_settings() const noexcept;

    // The partner source after a change of one source (stereo mode, linked types only).
    void couple_right_to_left();
    void couple_left_to_right();
    struct polar {
        float angle;
        float distance;
    };
    // A point (x to the left, y to the front) as angle (degrees clockwise from the front)
    // and distance; the origin gives angle 180.
    static polar mirror_to_polar(float x, float y) noexcept;
    // The gain of a speaker at angle s for a source at angle a and distance fraction d.
    static float speaker_gain(float a, float d, float s, float g_max, float g_mid, float g_min, float w) noexcept;

    const audio::level_meter& get_meter(int32_t i) const noexcept { return meters_[i]; }

private:
    enum ramp_index : int32_t {
        r_angle_l, r_angle_r, r_distance_l, r_distance_r, r_center_amount, r_lfe, r_output,
        r_front_max, r_front_min, r_center_volume, r_rear_max, r_rear_min, r_attenuance, ramp_count
    };
    struct gain_values {
        float output, lfe, front_max, front_min, center, rear_max, rear_min, amount, attenuance;
    };
    using gain_set = std::array<float, speaker_count>;
    static void gains_of(float angle, float distance, const gain_values& v, bool stereo, gain_set& g) noexcept;
    // Where a ramp stands at the block's start and end; angles jump to their targets.
    value_ramp::segment advance(ramp_index r, uint32_t n) noexcept;
    void couple(bool left_changed);

    values::straight_float<0, 360, 10> angle_l_;
    values::straight_float<0, 360, 10> angle_r_;
    values::straight_float<-100, 100, 10> distance_l_;
    values::straight_float<-100, 100, 10> distance_r_;
    shared_field<int32_t> mode_;
    shared_field<int32_t> type_;
    values::straight_float<0, 100, 10> center_amount_;
    values::volume<-120, 0, 10> lfe_volume_;
    values::volume<-120, 12, 10> output_gain_;
    values::volume<-120, 0, 10> front_max_;
    values::volume<-120, 0, 10> front_min_;
    values::volume<-120, 0, 10> center_volume_;
    values::volume<-120, 0, 10> rear_max_;
    values::volume<-120, 0, 10> rear_min_;
    int32_t reserved_;
    // The L and R inputs of a piece of the block, kept while the outputs are written.
    std::array<std::array<float, piece_frames>, 2> scratch_{};
    std::array<audio::level_meter, meter_count> meters_;
    values::straight_float<0, 100, 10> attenuance_;
    std::array<value_ramp, ramp_count> ramps_;
};

} // namespace dsp::sampler
