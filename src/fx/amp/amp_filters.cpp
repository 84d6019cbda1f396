#include "fx/amp/amp_filters.h"

#include <algorithm>
#include <cmath>

namespace dsp::sampler {

namespace {
constexpr double two_pi_single = 6.2831854820251465; // 2 pi as the single-precision value
constexpr double half_ln2 = 0.34657359027997264;
constexpr double peaking_factor = 0.375; // sinh(ln 2) / 2
// Below this a Q or a bandwidth would divide by zero or design a degenerate section.
constexpr double min_q = 1e-3;
// The bandwidth form's sinh argument grows without bound as the frequency nears Nyquist (sw
// goes to 0); past this it would overflow into a section of not-a-number coefficients.
constexpr double max_bandwidth_argument = 20.0;
} // namespace

void amp_biquad::set(int32_t kind, double frequency, double q, double rate) noexcept {
    kind_ = kind;
    frequency_ = frequency;
    q_ = q;
    rate_ = amp::clamp(rate, min_rate, max_rate);
    inv_rate_ = 1.0 / rate_;
}

void amp_biquad::design() noexcept {
    rate_ = amp::clamp(rate_, min_rate, max_rate);
    inv_rate_ = 1.0 / rate_;
    frequency_ = amp::clamp(frequency_, 0.1, 0.499999 * rate_);
    const double q = amp::clamp(q_, min_q, 1e6);
    const double gain = std::isfinite(gain_) ? gain_ : 0.0;

    const double w0 = two_pi_single * frequency_ * inv_rate_;
    const double sw = std::sin(w0), cw = std::cos(w0);
    const double alpha_b = sw * std::sinh(std::min(half_ln2 * q * w0 / sw, max_bandwidth_argument));
    const double alpha_q = sw / (2.0 * q);
    const bool linear = linear_gain_ && (kind_ == low_shelf || kind_ == high_shelf);
    const double a = linear ? amp::clamp(gain, 1e-6, 1e6) : std::pow(10.0, gain / 40.0);
    const double k = std::tan(w0 * 0.5), kk = k * k;

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (kind_) {
    case low_pass:
        b0 = b2 = (1 - cw) / 2, b1 = 1 - cw;
        a0 = 1 + alpha_b, a1 = -2 * cw, a2 = 1 - alpha_b;
        break;
    case band_pass:
        b0 = sw / 2, b1 = 0, b2 = -sw / 2;
        a0 = 1 + alpha_b, a1 = -2 * cw, a2 = 1 - alpha_b;
        break;
    case high_pass:
        b0 = b2 = (1 + cw) / 2, b1 = -(1 + cw);
        a0 = 1 + alpha_b, a1 = -2 * cw, a2 = 1 - alpha_b;
        break;
    case low_shelf: {
        const double t = 2 * std::sqrt(a) * alpha_q;
        b0 = a * ((a + 1) - (a - 1) * cw + t), b1 = 2 * a * ((a - 1) - (a + 1) * cw), b2 = a * ((a + 1) - (a - 1) * cw - t);
        a0 = (a + 1) + (a - 1) * cw + t, a1 = -2 * ((a - 1) + (a + 1) * cw), a2 = (a + 1) + (a - 1) * cw - t;
        break;
    }
    case peaking: {
        const double p = peaking_factor * q * w0;
        b0 = 1 + p * a, b1 = -2 * cw, b2 = 1 - p * a;
        a0 = 1 + p / a, a1 = -2 * cw, a2 = 1 - p / a;
        break;
    }
    case high_shelf: {
        const double t = 2 * std::sqrt(a) * alpha_q;
        b0 = a * ((a + 1) + (a - 1) * cw + t), b1 = -2 * a * ((a - 1) + (a + 1) * cw), b2 = a * ((a + 1) + (a - 1) * cw - t);
        a0 = (a + 1) - (a - 1) * cw + t, a1 = 2 * ((a - 1) - (a + 1) * cw), a2 = (a + 1) - (a - 1) * cw - t;
        break;
    }
    case bilinear_low_pass:
        b0 = kk, b1 = 2 * kk, b2 = kk;
        a0 = 1 + k / q + kk, a1 = 2 * (kk - 1), a2 = 1 - k / q + kk;
        break;
    case notch:
        b0 = 1, b1 = -2 * cw, b2 = 1;
        a0 = 1 + alpha_b, a1 = -2 * cw, a2 = 1 - alpha_b;
        break;
    case all_pass:
        b0 = 1 - alpha_q, b1 = -2 * cw, b2 = 1 + alpha_q;
        a0 = 1 + alpha_q, a1 = -2 * cw, a2 = 1 - alpha_q;
        break;
    case bilinear_high_pass:
        b0 = 1, b1 = -2, b2 = 1;
        a0 = 1 + k / q + kk, a1 = 2 * (kk - 1), a2 = 1 - k / q + kk;
        break;
    case bilinear_band_pass:
        b0 = k, b1 = 0, b2 = -k;
        a0 = 1 + k / q + kk, a1 = 2 * (kk - 1), a2 = 1 - k / q + kk;
        break;
    default: break; // no such kind: a pass-through
    }
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
}

void amp_biquad::tidy() noexcept {
    amp::tidy(s1_);
    amp::tidy(s2_);
}

void amp_one_pole::set(double frequency, double rate) noexcept {
    fs_ = amp::clamp(rate, min_rate, max_rate);
    frequency_ = amp::clamp(frequency, 0.1, 0.499999 * fs_);
    const double c = 1.0 - 2.0 * frequency_ / fs_;
    g_ = 1.0 - c * c;
}

void amp_one_pole::tidy() noexcept { amp::tidy(y_); }

} // namespace dsp::sampler
