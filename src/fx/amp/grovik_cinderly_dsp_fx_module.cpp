#include "fx/amp/grovik_cinderly_dsp_fx_module.h"

#include <algorithm>

namespace dsp::sampler {

namespace {
constexpr amp_frame_table k_table{10000.0, 10000.0, 0.73000001907348633,
                                  {{4000.0, true}, {4000.0, true}, {300.0, false}, {80.0, false}, {10000.0, false}}};
} // namespace

float grovik_cinderly_dsp_fx_module::curve(float x) noexcept { return x / ((1.0f - x) * 0.111111164f + x); }

grovik_cinderly_dsp_fx_module::derived grovik_cinderly_dsp_fx_module::derive(float drive, float bass, float mid,
                                                                              float high, float level) noexcept {
    derived v;
    v.d = amp::unit(drive), v.b = amp::unit(bass), v.m = amp::unit(mid), v.h = amp::unit(high), v.l = amp::unit(level);
    v.mid = 0.1f * v.m + 0.003f;
    v.high = 0.6f * v.h;
    v.k = curve(curve(v.d));
    v.mix = 0.85f * v.k;
    v.mid_cut_db = -12.0f * (1.0f - v.k);
    return v;
}

grovik_cinderly_dsp_fx_module::grovik_cinderly_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, float drive, float bass, float mid,
                                                             float high, float level)
    : amp_model_dsp_fx_module(instance_name, id, flags, k_table), drive_(drive), bass_(bass), mid_(mid), high_(high),
      level_(level) {
    set_amp_parameters({{"drive", &drive_, "gain"},
                        {"bass", &bass_, "low"},
                        {"mid", &mid_, "mid"},
                        {"high", &high_, "high"},
                        {"level", &level_, "level"}});
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<grovik_cinderly_dsp_fx_module> grovik_cinderly_dsp_fx_module::create_default() {
    return std::make_unique<grovik_cinderly_dsp_fx_module>("Cinderly Distortion", 0, fx_open, 13.0f, 50.0f, 50.0f,
                                                           33.0f, 35.0f);
}

grovik_cinderly_dsp_fx_module& grovik_cinderly_dsp_fx_module::operator=(const grovik_cinderly_dsp_fx_module& other) {
    if (this == &other) return *this;
    amp_model_dsp_fx_module::operator=(other);
    derived_ = other.derived_;
    set_sample_rate(get_sample_rate());
    return *this;
}

void grovik_cinderly_dsp_fx_module::set_sample_rate(float sample_rate) {
    set_frame_rate(sample_rate);
    const double rate = amp::clamp(base_rate(), amp_biquad::min_rate, amp_biquad::max_rate);
    for (auto& pair : input_) {
        pair[0].set(amp_biquad::high_pass, std::min(400.0, 0.499999 * rate), 2.0, rate);
        pair[1].set(amp_biquad::peaking, std::min(850.0, 0.499999 * rate), 1.5, rate);
        pair[0].design();
        pair[1].design();
    }
    reset();
}

void grovik_cinderly_dsp_fx_module::reset() {
    clear_frame();
    for (auto& pair : input_)
        for (amp_biquad& b : pair) b.clear();
}

void grovik_cinderly_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    (void)ctx;
    if (frames == 0) return;
    derived_ = derive(drive_.get(), bass_.get(), mid_.get(), high_.get(), level_.get());
    const derived v = derived_;
    const double d = v.d, mix = v.mix, dry = 1.0 - mix;
    const double bass_cut = 1.0 - double(v.b), mid = v.mid, high = v.high, out_gain = 8.0 * double(v.l);

    auto q_clip = [](double w) { return amp::soft_clip(w, 1.25, 1.0); };
    auto shape = [mix, dry, q_clip](channel_state& c, double u) {
        const double s = amp::clip(60.0 * u);
        const double z = dry * s + mix * c.poles[0].low_pass(s);
        const double s2 = q_clip(5.0 * q_clip(10.0 * z));
        return dry * s2 + mix * c.poles[1].low_pass(s2);
    };

    const int32_t count = active_channels();
    for (int32_t ch = 0; ch < count; ++ch) {
        amp_biquad& y = input_[std::size_t(ch)][1];
        y.set_gain(v.mid_cut_db);
        y.design();
    }
    for (int32_t ch = 0; ch < count; ++ch) {
        channel_state& c = channels_[std::size_t(ch)];
        auto& in = input_[std::size_t(ch)];
        float* x = channels[ch];
        double off = offset;
        for (uint32_t i = 0; i < frames; ++i) {
            const double driven = input(x[i]) * (d + off);
            off = -off;
            const double r2 = ramp_gain();
            const double o = run_core(c, r2 * in[1].process(in[0].process(driven)), shape);
            const double t = 0.4 * o;
            const double u1 = t - bass_cut * c.poles[2].low_pass(t);
            const double e = c.poles[4].high_pass(t);
            const double u2 = mid * u1 + (1.0 - mid) * c.poles[3].low_pass(u1);
            x[i] = output(r2 * out_gain * amp::clip(u2 * (0.5 - 0.15 * high) + e * high));
            advance_ramp();
        }
        tidy(c);
        in[0].tidy();
        in[1].tidy();
    }
}

} // namespace dsp::sampler
