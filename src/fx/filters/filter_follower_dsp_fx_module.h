#pragma once
// The filter follower (type 38): the x filter with its cutoff pushed by an envelope follower
// on its own input, so loud passages open the filter and quiet ones close it.
//
// The envelope is computed per channel into a channel of the render scratch, which is sized
// with the block size: nothing is allocated while processing.
#include <memory>

#include "fx/filters/svf_dsp_fx_module.h"

namespace dsp::sampler {

class filter_follower_dsp_fx_module : public svf_dsp_fx_module {
public:
    static constexpr int32_t type_id = 38;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t detector_channels = 9;
    static constexpr uint32_t detector_length = 256;

    // Defaults of a new one: slope 1, 6600 Hz, resonance 90 %, mode 0, intensity 90 %,
    // attack 18 ms, release 22 ms, output gain 0 dB.
    filter_follower_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                  float frequency, float resonance, float mode, float intensity, float attack_ms,
                                  float release_ms, float output_db);
    filter_follower_dsp_fx_module& operator=(const filter_follower_dsp_fx_module& other);

    static std::unique_ptr<filter_follower_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    // A preset through the chain: the settings of a filter follower read from a chunk, at once.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "filter follower"; }
    const char* get_short_name() const override { return "f. follower"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // Also clears the detector and both follower stages.
    void reset() override;

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    const values::time_frames<10>& get_attack() const noexcept { return attack_; }
    const values::time_frames<10>& get_release() const noexcept { return release_; }
    const values::volume<-24, 24, 10>& get_output_gain() const noexcept { return output_; }
    float get_filter_mode() const noexcept { return mode_.get(); }
    float get_intensity() const noexcept { return intensity_.get(); }
    const character_gains& get_gains() const noexcept { return gains_; }
    const value_ramp& get_output_ramp() const noexcept { return output_ramp_; }

    // Parameters from control values, for the view and the parameter interface alike; values
    // below 0 and NaN count as 0, above 1 as 1; none raises the changed flag.
    // The filter mode in tenths (0 low-pass, 50 band-pass, 100 high-pass) with the three tap
    // weights to glide to.
    void set_filter_mode_normalized(float x) noexcept;
    // The output gain in tenths of a dB, its gain the target the output's ramp glides to.
    void set_output_gain_normalized(float x) noexcept;
    // The follower's values, which the view and the parameter interface set through their
    // own set_normalized.
    values::straight_float<0, 100, 10>& intensity() noexcept { return intensity_; }
    values::time_frames<10>& attack() noexcept { return attack_; }
    values::time_frames<10>& release() noexcept { return release_; }

    // The detector and follower of one channel.
    struct follower {
        float previous = 0.0f; // the previous input magnitude
        // Sum of squares over the ring, kept up to date by adding the new square and taking
        // the oldest away: in double precision, so rounding cannot pile up over a session.
        double sum = 0.0;
        uint32_t position = 0;
        float fast = 0.0f;
        float slow = 0.0f;
        float ring[detector_length] = {};
    };
    const follower& get_follower(uint32_t channel) const noexcept { return followers_[channel]; }

private:
    // The cutoff coefficient curve of one channel for the block, from its envelope.
    void follow(uint32_t channel, const float* x, uint32_t frames, block_curve control, block_curve modulation,
                float* f) noexcept;

    values::straight_float<0, 100, 10> mode_;
    values::straight_float<0, 100, 10> intensity_;
    values::time_frames<10> attack_;
    values::time_frames<10> release_;
    values::volume<-24, 24, 10> output_;
    value_ramp output_ramp_;
    character_gains gains_;
    follower followers_[detector_channels];
};

} // namespace dsp::sampler
