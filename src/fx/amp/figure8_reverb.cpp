#include "fx/amp/figure8_reverb.h"

#include <cmath>

using dsp::sampler::amp_one_pole;
using dsp::sampler::tap_delay_line;

CDSPModule_Base::~CDSPModule_Base() = default;

CDSPModule_Figure8reverb::CDSPModule_Figure8reverb() {
    // 2048 floats each, tap smoothers at 10 Hz.
    for (auto& e : elements_) e = std::make_unique<tap_delay_line>(1024.0f, 10.0);
    set_all_delays(4410.0f, rate_);
    set_all_delays(1.0f, rate_);
    set_damping(10000.0);
    set_high_pass(100.0);
    for (auto& set : weights_)
        for (std::size_t t = 0; t < 4; ++t) {
            const float u = 1.0f - (0.25f * float(t) - 0.5f) * (0.25f * float(t) - 0.5f);
            set[t] = u * u;
        }
    clear();
}

CDSPModule_Figure8reverb::~CDSPModule_Figure8reverb() = default;

void CDSPModule_Figure8reverb::set_all_delays(float samples, float rate) {
    for (auto& e : elements_) e->set_tap_delay(0, samples);
    rate_ = rate;
}

void CDSPModule_Figure8reverb::set_delay(int32_t element, float samples) {
    if (element >= 0 && element < element_count) elements_[std::size_t(element)]->set_tap_delay(0, samples);
}

void CDSPModule_Figure8reverb::reserve(int32_t element, float samples) {
    if (element >= 0 && element < element_count) elements_[std::size_t(element)]->reserve(samples);
}

void CDSPModule_Figure8reverb::set_damping(double frequency) noexcept {
    for (amp_one_pole& p : damping_) p.set(frequency, rate_);
}

void CDSPModule_Figure8reverb::set_high_pass(double frequency) noexcept {
    for (amp_one_pole& p : high_) p.set(frequency, rate_);
}

void CDSPModule_Figure8reverb::clear() noexcept {
    for (auto& e : elements_) e->clear();
    for (amp_one_pole& p : damping_) p.clear();
    for (amp_one_pole& p : high_) p.clear();
    p_ = q_ = 0.0f;
}

void CDSPModule_Figure8reverb::tidy() noexcept {
    for (amp_one_pole& p : damping_) p.tidy();
    for (amp_one_pole& p : high_) p.tidy();
    if (std::fabs(p_) < tap_delay_line::flush_below) p_ = 0.0f;
    if (std::fabs(q_) < tap_delay_line::flush_below) q_ = 0.0f;
}

void CDSPModule_Figure8reverb::process(const float* in_left, const float* in_right, float* out_left,
                                       float* out_right, uint32_t n) noexcept {
    const std::array<float, 4>& cl = weights_[2];
    const std::array<float, 4>& cr = weights_[3];
    const float b = tank_;
    for (uint32_t i = 0; i < n; ++i) {
        const float cross = b * (p_ + q_);
        const float xl = in_left[i] + q_ - cross;
        const float xr = in_right[i] + p_ - cross;
        const float a4 = allpass(4, xl);
        const float a6 = allpass(6, xr);
        const float a0 = allpass(0, a4);
        const float a2 = allpass(2, a6);
        const auto ll = float(damping_[0].low_pass(double(a0) + offset));
        const auto lr = float(damping_[1].low_pass(double(a2) + offset));
        const auto hl = float(ll - high_[0].low_pass(ll));
        const auto hr = float(lr - high_[1].low_pass(lr));
        const float a5 = allpass(5, hl);
        const float a7 = allpass(7, hr);
        const float a1 = allpass(1, a5);
        const float a3 = allpass(3, a7);
        out_left[i] = cl[0] * a4 - cl[1] * ll + cl[2] * a5 - cl[3] * a1;
        out_right[i] = cr[0] * a6 - cr[1] * lr + cr[2] * a7 - cr[3] * a3;
        p_ = b * a1;
        q_ = b * a3;
    }
}
