#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"

#include <algorithm>
#include <cmath>

#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {
constexpr amp_frame_table k_table{10000.0,
                                  10000.0,
                                  0.73000001907348633,
                                  {{60.0, false},
                                   {10000.0, false},
                                   {1000.0, false},
                                   {500.0, false},
                                   {1000.0, false},
                                   {20.0, false}}};
constexpr float min_bias = 1e-10f;
} // namespace

grovik_bass_distortion_dsp_fx_module::derived grovik_bass_distortion_dsp_fx_module::derive(float drive, float mix,
                                                                                            float level, float pre,
                                                                                            float post) noexcept {
    derived v;
    v.d = amp::unit(drive), v.ws = amp::unit(mix), v.lv = amp::unit(level), v.p = amp::unit(pre), v.po = amp::unit(post);
    v.k = v.d / ((1.0f - v.d) * 0.142857194f + v.d);
    v.s = std::sqrt(v.k);
    v.gain = 100.0f * v.d + 2.0f;
    v.wet = 2.0f / (1.4f * v.s + 1.0f);
    v.out = 0.75f * v.lv;
    v.f_low = 10000.0f / (2.0f * v.s + 1.0f);
    v.f_high = 10000.0f / (3.0f * v.s + 1.0f);
    v.shelf_db = v.p <= 0.5f ? 12.0f * v.p - 6.0f : 40.0f * v.p - 20.0f;
    return v;
}

grovik_bass_distortion_dsp_fx_module::grovik_bass_distortion_dsp_fx_module(const std::string& instance_name,
                                                                           int32_t id, uint32_t flags, float drive,
                                                                           float mix, float level, float pre,
                                                                           float post)
    : amp_model_dsp_fx_module(instance_name, id, flags, k_table), drive_(drive), mix_(mix), level_(level), pre_(pre),
      post_(post) {
    set_amp_parameters({{"drive", &drive_, "gain"},
                        {"mix", &mix_, "mix"},
                        {"level", &level_, "level"},
                        {"pre", &pre_, "pre"},
                        {"post", &post_, "post"}});
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<grovik_bass_distortion_dsp_fx_module> grovik_bass_distortion_dsp_fx_module::create_default() {
    return std::make_unique<grovik_bass_distortion_dsp_fx_module>("Bass Distortion", 0, fx_open, 0.0f, 100.0f, 50.0f,
                                                                  70.0f, 50.0f);
}

grovik_bass_distortion_dsp_fx_module&
grovik_bass_distortion_dsp_fx_module::operator=(const grovik_bass_distortion_dsp_fx_module& other) {
    if (this == &other) return *this;
    amp_model_dsp_fx_module::operator=(other);
    derived_ = other.derived_;
    // The shelves keep this module's old design until the next block sets them anew.
    last_pre_ = -1.0f;
    set_sample_rate(get_sample_rate());
    return *this;
}

void grovik_bass_distortion_dsp_fx_module::set_sample_rate(float sample_rate) {
    set_frame_rate(sample_rate);
    const double rate = amp::clamp(base_rate(), amp_biquad::min_rate, amp_biquad::max_rate);
    for (auto& pair : shelves_) {
        pair[0].set(amp_biquad::low_shelf, pair[0].frequency(), 0.5, rate);
        pair[1].set(amp_biquad::high_shelf, pair[1].frequency(), 0.5, rate);
        pair[0].design();
        pair[1].design();
    }
    reset();
}

void grovik_bass_distortion_dsp_fx_module::reset() {
    clear_frame();
    for (auto& pair : shelves_)
        for (amp_biquad& b : pair) b.clear();
    bias_.fill(min_bias);
}

void grovik_bass_distortion_dsp_fx_module::update_shelves(float p) noexcept {
    // All nine channels, so a channel that joins later has the same shelves.
    const bool high = p > 0.5f;
    const double g = derived_.shelf_db;
    for (auto& pair : shelves_) {
        pair[0].set_frequency(high ? 1000.0 : 250.0);
        pair[0].set_gain(-g);
        pair[1].set_frequency(high ? 1000.0 : 500.0);
        pair[1].set_gain(g);
        pair[0].design();
        pair[1].design();
    }
}

void grovik_bass_distortion_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames,
                                                             render_buffers& ctx) {
    if (frames == 0) return;
    memory::buffers<float>& scratch = ctx[render_buffers::scratch_0];
    if (scratch.count() < 2 || scratch.size() == 0) return;
    const auto piece = uint32_t(std::min<uint64_t>(scratch.size(), UINT32_MAX));

    derived_ = derive(drive_.get(), mix_.get(), level_.get(), pre_.get(), post_.get());
    const int32_t count = active_channels();
    const double fs = base_rate();
    for (int32_t ch = 0; ch < count; ++ch) {
        channels_[std::size_t(ch)].poles[1].set(derived_.f_low, fs);
        channels_[std::size_t(ch)].poles[2].set(derived_.f_high, fs);
    }
    if (derived_.p != last_pre_) {
        last_pre_ = derived_.p;
        update_shelves(derived_.p);
    }
    for (uint32_t at = 0; at < frames; at += piece) {
        const uint32_t n = std::min(piece, frames - at);
        for (int32_t ch = 0; ch < count; ++ch)
            process_piece(ch, channels[ch] + at, n, scratch.get(0), scratch.get(1), at == 0);
    }
    for (int32_t ch = 0; ch < count; ++ch) {
        tidy(channels_[std::size_t(ch)]);
        for (amp_biquad& b : shelves_[std::size_t(ch)]) b.tidy();
    }
}

void grovik_bass_distortion_dsp_fx_module::process_piece(int32_t channel, float* x, uint32_t frames, float* dry,
                                                         float* wet, bool first) noexcept {
    channel_state& c = channels_[std::size_t(channel)];
    auto& shelf = shelves_[std::size_t(channel)];
    float& bias = bias_[std::size_t(channel)];
    const derived& v = derived_;
    const double g = v.gain;

    // 1: the dry signal one sample late; the gained, high-passed and tilted input.
    double& previous = c.extra;
    for (uint32_t i = 0; i < frames; ++i) {
        dry[i] = amp::to_float(previous);
        previous = input(x[i]);
        const double h = c.poles[0].high_pass(g * previous);
        wet[i] = amp::to_float(shelf[1].process(shelf[0].process(h)));
    }

    // 2: band limit, the core with its bias, the clipper and the post-core low-pass.
    auto shape = [&bias](channel_state&, double u) {
        const double b = bias;
        const double q = amp::clip(u + b * b);
        bias = std::clamp(bias + bias_step, min_bias, bias_limit);
        return q;
    };
    for (uint32_t i = 0; i < frames; ++i) {
        const double u = double(wet[i]) + (first && i == 0 ? offset : 0.0);
        const double z = c.poles[1].low_pass(g * u);
        const double r2 = ramp_gain();
        const double y = amp::clip(run_core(c, r2 * z, shape));
        wet[i] = amp::to_float(r2 * c.poles[2].low_pass(y));
        advance_ramp();
    }

    // 3: post tone, the mix, the output clipper and the DC block.
    const double r2 = ramp_gain();
    const double post = v.po, mix = v.ws, out = v.out, wet_gain = v.wet;
    for (uint32_t i = 0; i < frames; ++i) {
        const double w = wet[i];
        const double shaped = 1.5 * post * c.poles[4].high_pass(w) + (1.0 - post) * c.poles[3].low_pass(w);
        const double m = out * (double(dry[i]) * (1.0 - mix) + shaped * mix * wet_gain);
        x[i] = output(r2 * c.poles[5].high_pass(amp::clip(m)));
    }
}

} // namespace dsp::sampler
