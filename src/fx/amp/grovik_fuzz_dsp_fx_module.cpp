#include "fx/amp/grovik_fuzz_dsp_fx_module.h"

#include <cmath>

namespace dsp::sampler {

namespace {
constexpr amp_frame_table k_table{8000.0, 8000.0, 0.6000000238418579,
                                  {{150.0, false}, {800.0, true}, {500.0, false}, {9000.0, false}, {2000.0, false}}};

// The factor that takes an envelope to 1 % of a step in ms milliseconds.
double envelope_coefficient(double ms, double rate) noexcept {
    return std::exp(std::log(0.01) / (1e-10 + ms * rate * 0.001));
}
} // namespace

grovik_fuzz_dsp_fx_module::derived grovik_fuzz_dsp_fx_module::derive(float drive, float tone, float level) noexcept {
    derived v;
    v.d = amp::unit(drive);
    v.t = amp::unit(tone);
    v.l = amp::unit(level);
    v.m = v.d / ((1.0f - v.d) * 0.33333337f + v.d);
    v.in_gain = v.d + 0.03f;
    v.out_gain = 4.0f * v.l;
    v.w_low = 0.3f * (1.0f - 0.25f * v.t);
    v.w_high = 0.35f * v.t + 0.07f;
    return v;
}

grovik_fuzz_dsp_fx_module::grovik_fuzz_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     float drive, float tone, float level)
    : amp_model_dsp_fx_module(instance_name, id, flags, k_table), drive_(drive), tone_(tone), level_(level) {
    set_amp_parameters({{"drive", &drive_, "fuzz"}, {"tone", &tone_, "tone"}, {"level", &level_, "level"}});
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<grovik_fuzz_dsp_fx_module> grovik_fuzz_dsp_fx_module::create_default() {
    return std::make_unique<grovik_fuzz_dsp_fx_module>("Fuzz", 0, fx_open, 12.0f, 43.0f, 35.0f);
}

grovik_fuzz_dsp_fx_module& grovik_fuzz_dsp_fx_module::operator=(const grovik_fuzz_dsp_fx_module& other) {
    if (this == &other) return *this;
    amp_model_dsp_fx_module::operator=(other);
    derived_ = other.derived_;
    set_sample_rate(get_sample_rate());
    return *this;
}

void grovik_fuzz_dsp_fx_module::set_sample_rate(float sample_rate) {
    set_frame_rate(sample_rate);
    attack_ = envelope_coefficient(1.0, get_oversampled_rate());
    release_ = envelope_coefficient(100.0, get_oversampled_rate());
    reset();
}

void grovik_fuzz_dsp_fx_module::reset() { clear_frame(); }

void grovik_fuzz_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    (void)ctx;
    if (frames == 0) return;
    derived_ = derive(drive_.get(), tone_.get(), level_.get());
    const derived v = derived_;
    const double g_in = v.in_gain, g_out = v.out_gain, w_low = v.w_low, w_high = v.w_high;
    const double m = v.m, ka = attack_, kr = release_;

    auto shape = [m, ka, kr](channel_state& c, double u) {
        const double a = amp::soft_clip(10.0 * u, 0.125, 0.1);
        const double level = a < 0 ? -a : a;
        double& e = c.extra; // the envelope follower
        e = (e - level) * (level > e ? ka : kr) + level;
        const double b = amp::soft_clip(e + 20.0 * u, 1.875, 1.5);
        const double z = m * c.poles[1].low_pass(b) + (1.0 - m) * b;
        return amp::soft_clip(20.0 * amp::soft(z), 1.25, 1.0);
    };

    for (int32_t k = 0; k < active_channels(); ++k) {
        channel_state& c = channels_[std::size_t(k)];
        float* x = channels[k];
        double off = offset;
        for (uint32_t i = 0; i < frames; ++i) {
            const double in = input(x[i]) * g_in + off;
            off = -off;
            const double h = c.poles[0].high_pass(in);
            const double r2 = ramp_gain();
            const double q = run_core(c, r2 * h, shape);
            const double s = c.poles[4].high_pass(w_low * c.poles[2].low_pass(q) + w_high * c.poles[3].high_pass(q));
            x[i] = output(2.0 * amp::clip(s * g_out) * r2);
            advance_ramp();
        }
        tidy(c);
    }
}

} // namespace dsp::sampler
