#pragma once
// The analytic response of the oversampled state-variable filter, in double precision: one
// stage as a state-space system over (low, band), whose state before sample n+1 is M s + g x
// and whose output is c . s + d x; its response at hz is c (zI - M)^-1 g + d with
// z = e^(j 2 pi hz / rate), the stage count-th power for a cascade. Two systems: the four
// sub-steps of the filter as it is defined (from f and q), and the one step the block kernel runs,
// from the single-precision numbers it runs with. Shared by the filter tests and the response
// table of the voice filter benchmark.
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "fx/filters/oversampled_svf.h"

namespace svf_response {

using cplx = std::complex<double>;
using mat = std::array<std::array<double, 2>, 2>;

struct state_space {
    mat m;
    std::array<double, 2> g;
    std::array<double, 2> c;
    double d;
};

inline cplx response(const state_space& s, double hz, double rate, int stages) {
    const cplx z = std::polar(1.0, 2 * std::numbers::pi * hz / rate);
    // (zI - M)^-1 g for a 2x2.
    const cplx a00 = z - s.m[0][0], a01 = -s.m[0][1], a10 = -s.m[1][0], a11 = z - s.m[1][1];
    const cplx det = a00 * a11 - a01 * a10;
    const cplx s0 = (a11 * s.g[0] - a01 * s.g[1]) / det;
    const cplx s1 = (-a10 * s.g[0] + a00 * s.g[1]) / det;
    return std::pow(s.c[0] * s0 + s.c[1] * s1 + s.d, stages);
}

// The four sub-steps on the held input: h = x - L - qB; B += f h; L += f B; the taps of the
// fourth.
inline state_space sub_steps(double f, double q, dsp::oversampled_svf::weights w) {
    const mat a = {{{1 - f * f, f * (1 - f * q)}, {-f, 1 - f * q}}};
    const std::array<double, 2> u = {f * f, f};
    auto mul = [](const mat& x, const mat& y) {
        mat r{};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j];
        return r;
    };
    // After k sub-steps: s_k = A^k s + G_k x, G_k = (A^(k-1) + ... + I) u.
    mat pk = {{{1, 0}, {0, 1}}};
    std::array<double, 2> gk = {0, 0};
    mat p3{};
    std::array<double, 2> g3{};
    for (int k = 1; k <= 4; ++k) {
        gk = {a[0][0] * gk[0] + a[0][1] * gk[1] + u[0], a[1][0] * gk[0] + a[1][1] * gk[1] + u[1]};
        pk = mul(a, pk);
        if (k == 3) {
            p3 = pk;
            g3 = gk;
        }
    }
    // Output: w.low L4 + w.band B4 + w.high (x - L3 - q B3).
    state_space s;
    s.m = pk;
    s.g = gk;
    s.c = {w.low * pk[0][0] + w.band * pk[1][0] - w.high * (p3[0][0] + q * p3[1][0]),
           w.low * pk[0][1] + w.band * pk[1][1] - w.high * (p3[0][1] + q * p3[1][1])};
    s.d = w.low * gk[0] + w.band * gk[1] + w.high * (1 - g3[0] - q * g3[1]);
    return s;
}

// The one step the block kernel runs, from the single-precision numbers it runs with: worked
// out in double precision for constant coefficients, in single precision (moving) where they
// change every sample.
inline state_space one_step(float f, float q, dsp::oversampled_svf::weights w, bool moving = false) {
    namespace svf = dsp::oversampled_svf;
    svf::step_numbers k;
    if (moving) {
        const svf::one_step<float> s = svf::one_step_of(f, q);
        k = svf::numbers_of(s, svf::output_of(s, w.low, w.band, w.high));
    } else {
        const svf::one_step<double> s = svf::one_step_of(double(f), double(q));
        k = svf::numbers_of(s, svf::output_of(s, double(w.low), double(w.band), double(w.high)));
    }
    const double f00 = k.f00, f10 = k.f10;
    state_space s;
    s.m = {{{1 + f00, double(k.f01)}, {f10, 1 + double(k.f11)}}};
    s.g = {-f00, -f10};
    s.c = {k.c0, k.c1};
    s.d = k.d;
    return s;
}

// Gain difference in dB and phase difference in degrees (wrapped to -180..180) of b against a.
struct deviation {
    double db;
    double degrees;
};

inline deviation deviation_of(cplx a, cplx b) {
    const double db = 20 * std::log10(std::abs(b) / std::abs(a));
    double deg = std::arg(b / a) * 180 / std::numbers::pi;
    return {db, deg};
}

} // namespace svf_response
