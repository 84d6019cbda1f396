#include "fx/amp/grovik_dunmar_dsp_fx_module.h"

namespace dsp::sampler {

namespace {
constexpr amp_frame_table k_table{10000.0, 12000.0, 0.75,
                                  {{200.0, false}, {700.0, false}, {1500.0, true}, {80.0, true}, {15000.0, false}}};
} // namespace

grovik_dunmar_dsp_fx_module::derived grovik_dunmar_dsp_fx_module::derive(float drive, float level) noexcept {
    derived v;
    v.drive = drive;
    v.l = amp::unit(level);
    v.dn = float(amp::clamp((drive - 3.0f) * 0.0016750418760469012f, 0.0, 1.0));
    v.k = 0.3f + 0.7f * v.dn / ((1.0f - v.dn) * 0.111111164f + v.dn);
    v.out_gain = 0.5f * v.l;
    return v;
}

grovik_dunmar_dsp_fx_module::grovik_dunmar_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                         float drive, float level)
    : amp_model_dsp_fx_module(instance_name, id, flags, k_table), drive_(drive), level_(level) {
    set_amp_parameters({{"drive", &drive_, "gain", 597.0, 3.0}, {"level", &level_, "level"}});
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<grovik_dunmar_dsp_fx_module> grovik_dunmar_dsp_fx_module::create_default() {
    return std::make_unique<grovik_dunmar_dsp_fx_module>("Dunmar Preamp Overdrive", 0, fx_open, 70.0f, 25.0f);
}

grovik_dunmar_dsp_fx_module& grovik_dunmar_dsp_fx_module::operator=(const grovik_dunmar_dsp_fx_module& other) {
    if (this == &other) return *this;
    amp_model_dsp_fx_module::operator=(other);
    derived_ = other.derived_;
    set_sample_rate(get_sample_rate());
    return *this;
}

void grovik_dunmar_dsp_fx_module::set_sample_rate(float sample_rate) {
    set_frame_rate(sample_rate);
    reset();
}

void grovik_dunmar_dsp_fx_module::reset() { clear_frame(); }

void grovik_dunmar_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    (void)ctx;
    if (frames == 0) return;
    derived_ = derive(drive_.get(), level_.get());
    const derived v = derived_;
    const double drive = v.drive, k = v.k, out_gain = v.out_gain;

    auto shape = [](channel_state& c, double u) {
        const double s = amp::clip(u);
        const double z = c.poles[3].high_pass(0.8 * c.poles[2].low_pass(s) + 0.2 * s);
        return amp::soft_clip(0.35 * z, 5.0, 4.0);
    };

    for (int32_t ch = 0; ch < active_channels(); ++ch) {
        channel_state& c = channels_[std::size_t(ch)];
        float* x = channels[ch];
        double off = offset;
        for (uint32_t i = 0; i < frames; ++i) {
            const double in = input(x[i]) + off;
            off = -off;
            const double h = c.poles[0].high_pass(in);
            const double h2 = c.poles[1].high_pass(h);
            const double r2 = ramp_gain();
            const double o = run_core(c, r2 * drive * ((1.0 - k) * h + k * h2), shape);
            x[i] = output(r2 * out_gain * (o + 0.35 * c.poles[4].low_pass(o)));
            advance_ramp();
        }
        tidy(c);
    }
}

} // namespace dsp::sampler
