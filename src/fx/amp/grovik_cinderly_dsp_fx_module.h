#pragma once
// The Cinderly Distortion (type 69): a pre-emphasis high-pass and a drive-dependent mid cut
// before an oversampled multi-stage clipping core, then bass, mid and high shaping and an
// output clipper.
#include "fx/amp/amp_model_dsp_fx_module.h"

namespace dsp::sampler {

class grovik_cinderly_dsp_fx_module : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 69;
    static constexpr std::size_t value_count = 5;

    struct derived {
        float d = 0, b = 0, m = 0, h = 0, l = 0; // each parameter / 100, clamped to 0..1
        float mid = 0;                           // M = 0.1 m + 0.003
        float high = 0;                          // H = 0.6 h
        float k = 0;                             // the drive curve applied twice
        float mix = 0;                           // 0.85 k
        float mid_cut_db = 0;                    // -12 (1 - k)
    };
    // The drive curve x / ((1 - x) 0.111111164 + x).
    static float curve(float x) noexcept;
    static derived derive(float drive, float bass, float mid, float high, float level) noexcept;

    grovik_cinderly_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float drive, float bass,
                                  float mid, float high, float level);
    static std::unique_ptr<grovik_cinderly_dsp_fx_module> create_default();
    grovik_cinderly_dsp_fx_module& operator=(const grovik_cinderly_dsp_fx_module& other);

    static std::unique_ptr<grovik_cinderly_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return create_model<grovik_cinderly_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Cinderly Distortion"; }
    const char* get_short_name() const override { return "cinderly"; }

    void set_sample_rate(float sample_rate) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    // The input high-pass X (0) and the mid cut Y (1) of a channel.
    const amp_biquad& get_input_filter(int32_t channel, int32_t i) const noexcept {
        return input_[std::size_t(channel)][std::size_t(i)];
    }

private:
    values::straight_float<0, 100, 10> drive_;
    values::straight_float<0, 100, 10> bass_;
    values::straight_float<0, 100, 10> mid_;
    values::straight_float<0, 100, 10> high_;
    values::straight_float<0, 100, 10> level_;
    derived derived_;
    std::array<std::array<amp_biquad, 2>, channel_limit> input_;
};

} // namespace dsp::sampler
