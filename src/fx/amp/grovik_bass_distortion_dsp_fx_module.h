#pragma once
// The Bass Distortion (type 70): gain, high-pass and a pre-emphasis shelf pair, a drive-
// dependent low-pass into an oversampled core with a slowly rising asymmetry bias, a post
// tone control, and a dry/wet mix (the dry one sample late) into an output clipper and a DC
// block. It runs in three passes over two scratch channels of the render buffers.
#include "fx/amp/amp_model_dsp_fx_module.h"

namespace dsp::sampler {

class grovik_bass_distortion_dsp_fx_module : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 70;
    static constexpr std::size_t value_count = 5;
    static constexpr float bias_limit = 0.1f;
    static constexpr float bias_step = 0.000003f;

    struct derived {
        float d = 0, ws = 0, lv = 0, p = 0, po = 0; // each parameter / 100, clamped to 0..1
        float k = 0, s = 0;                         // the drive curve and its square root
        float gain = 2;                             // G = 100 d + 2
        float wet = 2;                              // W = 2 / (1.4 s + 1)
        float out = 0;                              // L = 0.75 lv
        float f_low = 10000, f_high = 10000;        // band limits, Hz
        float shelf_db = 0;                         // pre-shelf gain
    };
    static derived derive(float drive, float mix, float level, float pre, float post) noexcept;

    grovik_bass_distortion_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float drive,
                                         float mix, float level, float pre, float post);
    static std::unique_ptr<grovik_bass_distortion_dsp_fx_module> create_default();
    grovik_bass_distortion_dsp_fx_module& operator=(const grovik_bass_distortion_dsp_fx_module& other);

    static std::unique_ptr<grovik_bass_distortion_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return create_model<grovik_bass_distortion_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Bass Distortion"; }
    const char* get_short_name() const override { return "bass distortion"; }

    void set_sample_rate(float sample_rate) override;
    void reset() override;
    // Scratch channels 0 and 1 of the render buffers' first set; a block longer than they are
    // runs in pieces, and without them the block passes unchanged.
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    // The low (0) and high (1) shelf of a channel.
    const amp_biquad& get_shelf(int32_t channel, int32_t i) const noexcept {
        return shelves_[std::size_t(channel)][std::size_t(i)];
    }
    float get_bias(int32_t channel) const noexcept { return bias_[std::size_t(channel)]; }

private:
    void update_shelves(float p) noexcept;
    void process_piece(int32_t channel, float* x, uint32_t frames, float* dry, float* wet, bool first) noexcept;

    values::straight_float<0, 100, 10> drive_;
    values::straight_float<0, 100, 10> mix_;
    values::straight_float<0, 100, 10> level_;
    values::straight_float<0, 100, 10> pre_;
    values::straight_float<0, 100, 10> post_;
    derived derived_;
    float last_pre_ = -1.0f; // the shelves are set on the first block
    std::array<std::array<amp_biquad, 2>, channel_limit> shelves_;
    std::array<float, channel_limit> bias_{};
};

} // namespace dsp::sampler
