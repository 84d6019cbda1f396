#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"

#include <algorithm>

namespace dsp::sampler {

namespace {
constexpr amp_frame_table k_table{8000.0,
                                  9000.0,
                                  0.73000001907348633,
                                  {{200.0, false},
                                   {600.0, false},
                                   {11000.0, false},
                                   {600.0, false},
                                   {2000.0, false},
                                   {100.0, false}}};
constexpr float min_bias = 1e-10f;
} // namespace

grovik_sul_vera_dsp_fx_module::derived grovik_sul_vera_dsp_fx_module::derive(float drive, float tone,
                                                                              float level) noexcept {
    derived v;
    v.drive = float(amp::clamp(drive, 4.0, 156.0));
    v.gain = 1.4f * v.drive;
    v.t = amp::unit(tone);
    v.l = amp::unit(level);
    // The shaping of the post-blend low-pass is ours: the curve of the normalised drive, which
    // moves fd from 1000 Hz at drive 4 to about 588 Hz at 156.
    const float x = (v.drive - 4.0f) / 152.0f;
    v.k = x / ((1.0f - x) * 0.333333373f + x);
    v.fd = 1000.0f / (0.7f * v.k + 1.0f);
    v.tone_high = v.t + 0.035f;
    v.tone_plain = 0.08f + 0.15f * (1.0f - v.t);
    return v;
}

grovik_sul_vera_dsp_fx_module::grovik_sul_vera_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, float drive, float tone, float level)
    : amp_model_dsp_fx_module(instance_name, id, flags, k_table), drive_(drive), tone_(tone), level_(level) {
    set_amp_parameters({{"drive", &drive_, "drive", 152.0, 4.0}, {"tone", &tone_, "tone"}, {"level", &level_, "level"}});
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<grovik_sul_vera_dsp_fx_module> grovik_sul_vera_dsp_fx_module::create_default() {
    return std::make_unique<grovik_sul_vera_dsp_fx_module>("Sul Vera", 0, fx_open, 43.0f, 30.0f, 17.0f);
}

grovik_sul_vera_dsp_fx_module& grovik_sul_vera_dsp_fx_module::operator=(const grovik_sul_vera_dsp_fx_module& other) {
    if (this == &other) return *this;
    amp_model_dsp_fx_module::operator=(other);
    derived_ = other.derived_;
    bias_ = other.bias_;
    set_sample_rate(get_sample_rate());
    return *this;
}

void grovik_sul_vera_dsp_fx_module::set_sample_rate(float sample_rate) {
    set_frame_rate(sample_rate);
    reset();
}

void grovik_sul_vera_dsp_fx_module::reset() {
    clear_frame();
    bias_ = min_bias;
}

void grovik_sul_vera_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    (void)ctx;
    if (frames == 0) return;
    derived_ = derive(drive_.get(), tone_.get(), level_.get());
    const derived v = derived_;
    const int32_t count = active_channels();
    const double fs = base_rate();
    for (int32_t ch = 0; ch < count; ++ch) channels_[std::size_t(ch)].poles[3].set(v.fd, fs);

    float& bias = bias_;
    auto shape = [&bias](channel_state&, double u) {
        const double b = bias;
        const double s = amp::clip(amp::clip(u + b * b)); // the same curve twice
        bias = std::clamp(bias + bias_step, min_bias, bias_limit);
        return s;
    };
    const double g = v.gain, l = v.l;
    for (int32_t ch = 0; ch < count; ++ch) {
        channel_state& c = channels_[std::size_t(ch)];
        float* x = channels[ch];
        for (uint32_t i = 0; i < frames; ++i) {
            const double in = input(x[i]) + (i == 0 ? offset : 0.0);
            const double h = c.poles[0].high_pass(in);
            const double z = c.poles[2].low_pass(g * c.poles[1].high_pass(h));
            const double r2 = ramp_gain();
            const double o = run_core(c, r2 * z, shape);
            const double y = amp::clip(0.3 * o + 0.7 * h);
            x[i] = float(r2 * (c.poles[3].low_pass(1.7 * y) + 0.17 * y));
            advance_ramp();
        }
        const double high = v.tone_high, plain = v.tone_plain;
        for (uint32_t i = 0; i < frames; ++i) {
            const double e = x[i];
            x[i] = float(c.poles[4].high_pass(e) * high + e * plain);
        }
        const double r2 = ramp_gain();
        for (uint32_t i = 0; i < frames; ++i) {
            const double y = 2.0 * amp::clip(l * x[i]);
            x[i] = output(r2 * c.poles[5].high_pass(y));
        }
        tidy(c);
    }
}

} // namespace dsp::sampler
