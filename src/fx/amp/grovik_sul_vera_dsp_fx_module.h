#pragma once
// The Sul Vera overdrive (type 67): a clean part and a band-limited, strongly gained part
// through an oversampled clipping core with a slowly rising asymmetry bias shared by all
// channels; both blended and clipped, then a drive-dependent low-pass, a tone control and an
// output clipper with a DC block.
#include "fx/amp/amp_model_dsp_fx_module.h"

namespace dsp::sampler {

class grovik_sul_vera_dsp_fx_module : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 67;
    static constexpr std::size_t value_count = 3;
    static constexpr float bias_limit = 0.23f;
    static constexpr float bias_step = 0.000003f;

    struct derived {
        float drive = 4; // 4..156
        float gain = 5.6f; // G = 1.4 drive
        float t = 0, l = 0; // tone / 100, level / 100, clamped to 0..1
        float k = 0;       // the curve of the normalised drive
        float fd = 1000;   // the post-blend low-pass, Hz
        float tone_high = 0.035f, tone_plain = 0.23f; // weights of the 2000 Hz high-pass and of the signal
    };
    static derived derive(float drive, float tone, float level) noexcept;

    grovik_sul_vera_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float drive, float tone,
                                  float level);
    static std::unique_ptr<grovik_sul_vera_dsp_fx_module> create_default();
    grovik_sul_vera_dsp_fx_module& operator=(const grovik_sul_vera_dsp_fx_module& other);

    static std::unique_ptr<grovik_sul_vera_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return create_model<grovik_sul_vera_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Sul Vera"; }
    const char* get_short_name() const override { return "sul vera"; }

    void set_sample_rate(float sample_rate) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    float get_bias() const noexcept { return bias_; }

private:
    values::straight_float<4, 156, 10> drive_;
    values::straight_float<0, 100, 10> tone_;
    values::straight_float<0, 100, 10> level_;
    derived derived_;
    float bias_ = 1e-10f; // one for all channels
};

} // namespace dsp::sampler
