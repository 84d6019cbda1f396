#pragma once
// Helpers for the filter tests: the analytic response of the filters' difference equations,
// the measured response of an impulse response, and modules run block by block.
#include <cmath>
#include <array>
#include <complex>
#include <algorithm>
#include <bit>
#include <memory>
#include <cstdint>
#include <numbers>
#include <vector>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/oversampled_svf.h"

namespace filter_test {

using cplx = std::complex<double>;

// One stage of the oversampled state-variable filter as a state-space system over (low, band):
// the state before sample n+1 is M s + g x, the output C s + D x. Its response at frequency
// hz is C (zI - M)^-1 g + D with z = e^(j 2 pi hz / rate), the stage count-th power for a
// cascade.
inline cplx svf_response(double f, double q, dsp::oversampled_svf::weights w, double hz, double rate, int stages) {
    // One sub-step: h = x - L - qB; B += f h; L += f B.
    using mat = std::array<std::array<double, 2>, 2>;
    const mat a = {{{1 - f * f, f * (1 - f * q)}, {-f, 1 - f * q}}};
    const std::array<double, 2> u = {f * f, f};
    auto mul = [](const mat& x, const mat& y) {
        mat r{};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j];
        return r;
    };
    const mat id = {{{1, 0}, {0, 1}}};
    // After k sub-steps: s_k = A^k s + G_k x, G_k = (A^(k-1) + ... + I) u.
    mat pk = id;
    std::array<double, 2> gk = {0, 0};
    mat p3{};
    std::array<double, 2> g3{};
    for (int k = 1; k <= 4; ++k) {
        // G_k = A G_(k-1) + u
        gk = {a[0][0] * gk[0] + a[0][1] * gk[1] + u[0], a[1][0] * gk[0] + a[1][1] * gk[1] + u[1]};
        pk = mul(a, pk);
        if (k == 3) {
            p3 = pk;
            g3 = gk;
        }
    }
    const mat m = pk;
    const std::array<double, 2> g = gk;
    // Output: w.low L4 + w.band B4 + w.high (x - L3 - q B3).
    const std::array<double, 2> c = {w.low * m[0][0] + w.band * m[1][0] - w.high * (p3[0][0] + q * p3[1][0]),
                                     w.low * m[0][1] + w.band * m[1][1] - w.high * (p3[0][1] + q * p3[1][1])};
    const double d = w.low * g[0] + w.band * g[1] + w.high * (1 - g3[0] - q * g3[1]);
    const cplx z = std::polar(1.0, 2 * std::numbers::pi * hz / rate);
    // (zI - M)^-1 g for a 2x2.
    const cplx a00 = z - m[0][0], a01 = -m[0][1], a10 = -m[1][0], a11 = z - m[1][1];
    const cplx det = a00 * a11 - a01 * a10;
    const cplx s0 = (a11 * g[0] - a01 * g[1]) / det;
    const cplx s1 = (-a10 * g[0] + a00 * g[1]) / det;
    return std::pow(c[0] * s0 + c[1] * s1 + d, stages);
}

// |sum h[n] e^(-j w n)|: the magnitude response of a (decayed) impulse response.
inline double measured_magnitude(const std::vector<float>& h, double hz, double rate) {
    cplx sum = 0;
    const double w = 2 * std::numbers::pi * hz / rate;
    for (std::size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -w * double(n));
    return std::abs(sum);
}

inline std::vector<float> impulse(std::size_t n) {
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

inline std::vector<float> sine(std::size_t n, double hz, double rate, float amplitude = 0.5f) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

// Runs channels through a module in blocks of `block` frames, in place.
inline void run(dsp::sampler::dsp_fx_module& m, std::vector<std::vector<float>>& channels, uint32_t block,
                dsp::sampler::render_buffers& ctx) {
    const std::size_t n = channels[0].size();
    std::vector<float*> p(channels.size());
    for (std::size_t at = 0; at < n; at += block) {
        const auto frames = uint32_t(std::min<std::size_t>(block, n - at));
        for (std::size_t c = 0; c < channels.size(); ++c) p[c] = channels[c].data() + at;
        m.process_replacing(p.data(), frames, ctx);
    }
}

inline double rms(const std::vector<float>& x, std::size_t from = 0) {
    double s = 0;
    for (std::size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(x.size() - from));
}

} // namespace filter_test

#include <gtest/gtest.h>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"

namespace filter_test {

// Saves the module, checks the size, loads the bytes through the factory and checks that the
// module it makes is of the same type and saves the same bytes. Returns the bytes.
inline fx_test::bytes expect_round_trip(const dsp::sampler::dsp_fx_module& m, uint32_t size) {
    const fx_test::bytes b = fx_test::saved(m);
    EXPECT_EQ(b.size(), size);
    EXPECT_EQ(m.get_chunk_size(), size);
    if (b.size() != size) return b;
    std::unique_ptr<dsp::sampler::dsp_fx_module> copy =
        dsp::sampler::create_fx_module(fx_test::chunk_of(b), dsp::sampler::fx_load_context{});
    EXPECT_NE(copy, nullptr);
    if (!copy) return b;
    EXPECT_EQ(copy->get_type_id(), m.get_type_id());
    EXPECT_STREQ(copy->get_name(), m.get_name());
    EXPECT_EQ(fx_test::saved(*copy), b);
    for (int32_t i = 0; i < m.get_parameter_count(); ++i) EXPECT_EQ(copy->get_parameter(i), m.get_parameter(i)) << i;
    return b;
}

inline float float_word(const fx_test::bytes& b, std::size_t offset) {
    return std::bit_cast<float>(fx_test::word_at(b, offset));
}

} // namespace filter_test
