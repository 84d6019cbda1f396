#pragma once
// The Fuzz (type 66): a high-passed input into an oversampled fuzz core with an envelope
// follower, a two-band tone control and an output high-pass and clipper.
#include "fx/amp/amp_model_dsp_fx_module.h"

namespace dsp::sampler {

class grovik_fuzz_dsp_fx_module : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 66;
    static constexpr std::size_t value_count = 3;

    // The values one block reads, each parameter / 100 clamped to 0..1.
    struct derived {
        float d = 0, t = 0, l = 0;
        float m = 0;                    // low-pass share inside the core
        float in_gain = 0.03f;          // d + 0.03
        float out_gain = 0;             // 4 l
        float w_low = 0.3f, w_high = 0; // tone weights of the low band and the high band
    };
    static derived derive(float drive, float tone, float level) noexcept;

    // drive, tone and level in percent.
    grovik_fuzz_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float drive, float tone,
                              float level);
    // As the insert menu makes it.
    static std::unique_ptr<grovik_fuzz_dsp_fx_module> create_default();
    grovik_fuzz_dsp_fx_module& operator=(const grovik_fuzz_dsp_fx_module& other);

    static std::unique_ptr<grovik_fuzz_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return create_model<grovik_fuzz_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Fuzz"; }
    const char* get_short_name() const override { return "fuzz"; }

    void set_sample_rate(float sample_rate) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    float get_drive() const noexcept { return drive_.get(); }
    float get_tone() const noexcept { return tone_.get(); }
    float get_level() const noexcept { return level_.get(); }
    double get_attack() const noexcept { return attack_; }
    double get_release() const noexcept { return release_; }

private:
    values::straight_float<0, 100, 10> drive_;
    values::straight_float<0, 100, 10> tone_;
    values::straight_float<0, 100, 10> level_;
    derived derived_;
    double attack_ = 0.0, release_ = 0.0; // envelope coefficients at the oversampled rate
};

} // namespace dsp::sampler
