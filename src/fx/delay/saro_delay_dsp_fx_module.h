#pragma once
// The stereo cross-feedback delay that layers of the Saro sibling carry (type 42, "delay"): two
// lines, each feeding the other, with their own time (free or synced), feedback and placement,
// a common size that scales both times by size / 16, and separate dry and wet levels. Every
// gain glides over 100 ms and is interpolated sample by sample. The insert menu does not offer
// it; layer import and the chain loader make it.
//
// Chunk: 'dfxm' with a 164-byte record: 96 delay left ms, 100 note left, 104 feedback left,
// 108 panorama left, 112 delay right ms, 116 note right, 120 feedback right, 124 panorama right,
// 128 dry, 132 wet, 136 size (floats but the notes), 140 mode word; then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"
#include "fx/delay/delay_memory.h"

class media_synchronization;

namespace dsp::sampler {

class saro_delay_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 42;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 164;
    static constexpr uint64_t initial_frames = 44100;
    enum mode_bits : uint32_t {
        mode_link = 1, // parameters 13 and 14 set both note indices
        mode_sync = 2, // the times follow the tempo
    };
    // The smoothed values, in the order they are kept.
    enum smoothed { dry = 0, wet, panorama_left, panorama_right, feedback_left, feedback_right, smoothed_count };

    struct settings {
        int32_t note_left = 15;
        int32_t note_right = 12;
        float delay_left = 250;
        float feedback_left = 25;
        float panorama_left = -100;
        float delay_right = 500;
        float feedback_right = 25;
        float panorama_right = 100;
        float dry = 100;
        float wet = 30;
        float size = 8;
        uint32_t mode = mode_sync;
    };

    // Values are clamped to their ranges (note indices to 0..38). host_time is the instance's
    // clock, which outlives the module; without one, synced times run at 120 BPM.
    saro_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t note_left,
                             int32_t note_right, float delay_left, float feedback_left, float panorama_left,
                             float delay_right, float feedback_right, float panorama_right, float dry, float wet,
                             float size, uint32_t mode, const media_synchronization* host_time);
    saro_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                             const media_synchronization* host_time);
    // The one a Saro layer import adds: "delay", id -6, flags 11 (bypassed), the default settings.
    static std::unique_ptr<saro_delay_dsp_fx_module> create_for_layer_import(const media_synchronization* host_time);

    static std::unique_ptr<saro_delay_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                       const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    // Values, mode and smoothed values; the memory is taken over when it is the longer.
    bool take_settings(dsp_fx_module& source) noexcept override;
    // Parameter values, note indices, mode word and smoothed values; the rings restart silent.
    saro_delay_dsp_fx_module& operator=(const saro_delay_dsp_fx_module& other);

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "delay"; }
    const char* get_short_name() const override { return "delay"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // Silences both lines; positions, feedback gains and smoothed values stay.
    void reset() override;
    // The lines keep their contents while bypassed.
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 15; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's setters: a control value 0..1 stored in 0.1 steps, its glide target set.
    void set_feedback_left(float x) noexcept;
    void set_feedback_right(float x) noexcept;
    void set_dry_mix(float x) noexcept;
    void set_wet_mix(float x) noexcept;
    void set_panorama_left(float x) noexcept;
    void set_panorama_right(float x) noexcept;
    // The same, for the view; they leave the changed flag alone (so do the above).
    void set_feedback_right_normalized(float x) noexcept { set_feedback_right(x); }
    void set_panorama_right_normalized(float x) noexcept { set_panorama_right(x); }
    void set_wet_mix_normalized(float x) noexcept { set_wet_mix(x); }

    // Fields the view writes directly.
    void set_size(float size) noexcept { size_.set(size); }
    void set_mode(uint32_t mode) noexcept { mode_ = mode; }
    void set_note_left(int32_t index) noexcept;
    void set_note_right(int32_t index) noexcept;

    float get_delay_left() const noexcept { return delay_left_.get_ms(); }
    float get_delay_right() const noexcept { return delay_right_.get_ms(); }
    float get_feedback_left() const noexcept { return feedback_left_.get(); }
    float get_feedback_right() const noexcept { return feedback_right_.get(); }
    float get_panorama_left() const noexcept { return panorama_left_.get(); }
    float get_panorama_right() const noexcept { return panorama_right_.get(); }
    float get_dry() const noexcept { return dry_.get(); }
    float get_wet() const noexcept { return wet_.get(); }
    float get_size() const noexcept { return size_.get(); }
    uint32_t get_mode() const noexcept { return mode_.load(); }
    int32_t get_note_left() const noexcept { return note_left_.load(); }
    int32_t get_note_right() const noexcept { return note_right_.load(); }
    const value_ramp& get_ramp(smoothed which) const noexcept { return ramps_[which]; }
    const delay_memory& get_memory() const noexcept { return memory_; }

    // The delays in frames (left, right) that the next block asks for, before any clamping.
    struct frame_pair {
        uint64_t left;
        uint64_t right;
    };
    frame_pair wanted_delays() const noexcept;
    // The delays the last block ran with.
    frame_pair get_running_delays() const noexcept { return running_; }

private:
    frame_pair delays_at(double tempo) const noexcept;
    // Stores a control value in a parameter's steps and glides its smoothed value there.
    void set_glided(values::straight_float_base& value, smoothed which, float x) noexcept {
        value.set_normalized(x);
        ramps_[which].set_target(value.get() * 0.01f);
    }
    void run_stereo(float* left, float* right, uint32_t n, frame_pair d);
    void run_mono(float* x, uint32_t n, uint64_t d);

    values::time_frames<10> delay_left_;
    shared_field<int32_t> note_left_;
    values::straight_float<0, 100, 10> feedback_left_;
    values::straight_float<-100, 100, 10> panorama_left_;
    values::time_frames<10> delay_right_;
    shared_field<int32_t> note_right_;
    values::straight_float<0, 100, 10> feedback_right_;
    values::straight_float<-100, 100, 10> panorama_right_;
    values::straight_float<0, 100, 10> dry_;
    values::straight_float<0, 100, 10> wet_;
    values::straight_float<1, 16, 1> size_;
    shared_field<uint32_t> mode_;
    uint64_t position_left_ = 0;
    uint64_t position_right_ = 0;
    frame_pair running_{0, 0};
    value_ramp ramps_[smoothed_count];
    delay_memory memory_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
