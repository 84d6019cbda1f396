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
#include "svf_response.h"

namespace filter_test {

using cplx = std::complex<double>;

// The response of the oversampled state-variable filter's sub-steps at frequency hz, the
// stage count-th power for a cascade.
inline cplx svf_response(double f, double q, dsp::oversampled_svf::weights w, double hz, double rate, int stages) {
    return svf_response::response(svf_response::sub_steps(f, q, w), hz, rate, stages);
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
