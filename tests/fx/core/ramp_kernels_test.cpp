#include "fx/core/ramp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace dsp::modifier;

namespace {

enum class op { multiply, replace, add, replace_add, multiply_exp, replace_exp };

using plain_kernel = void (*)(float*, const float*, uint32_t, float, float);
using replacing_kernel = void (*)(float*, const float*, uint32_t, float, float, float);

struct kernel {
    const char* name;
    op operation;
    bool bipolar;
    plain_kernel plain;
    replacing_kernel replacing;
};

const kernel k_kernels[] = {
    {"ramp_multiply", op::multiply, false, ramp_multiply, nullptr},
    {"ramp_replace", op::replace, false, nullptr, ramp_replace},
    {"ramp_add", op::add, false, ramp_add, nullptr},
    {"ramp_replace_add", op::replace_add, false, nullptr, ramp_replace_add},
    {"ramp_multiply_exp", op::multiply_exp, false, ramp_multiply_exp, nullptr},
    {"ramp_replace_exp", op::replace_exp, false, nullptr, ramp_replace_exp},
    {"ramp_multiply_bipolar", op::multiply, true, ramp_multiply_bipolar, nullptr},
    {"ramp_replace_bipolar", op::replace, true, nullptr, ramp_replace_bipolar},
    {"ramp_add_bipolar", op::add, true, ramp_add_bipolar, nullptr},
    {"ramp_replace_add_bipolar", op::replace_add, true, nullptr, ramp_replace_add_bipolar},
    {"ramp_multiply_exp_bipolar", op::multiply_exp, true, ramp_multiply_exp_bipolar, nullptr},
    {"ramp_replace_exp_bipolar", op::replace_exp, true, nullptr, ramp_replace_exp_bipolar},
};

bool is_exp(op o) { return o == op::multiply_exp || o == op::replace_exp; }

// The mapped value, in the same single-precision steps as the kernels (for exact checks).
float mapped(const kernel& k, float v, float o, float d) {
    if (k.bipolar) {
        const float half = d * 0.5f;
        return o + half + half * v;
    }
    return o + d * v;
}

// The direct formula: per segment of 32, from the previous segment's end (the first from
// m(e[0])) to m(e[last]), linear or geometric between e^m values.
std::vector<double> direct(const kernel& k, const std::vector<float>& e, const std::vector<float>& y0, float o,
                           float d, float g) {
    const uint32_t n = uint32_t(e.size());
    auto m = [&](float v) { return k.bipolar ? double(o) + d / 2.0 + d / 2.0 * v : double(o) + double(d) * v; };
    std::vector<double> y(n);
    for (uint32_t s = 0; s < n; s += 32) {
        const uint32_t len = std::min<uint32_t>(32, n - s);
        const double from = s == 0 ? m(e[0]) : m(e[s - 1]);
        const double to = m(e[s + len - 1]);
        for (uint32_t j = 0; j < len; ++j) {
            const double t = len == 1 ? 0.0 : double(j) / (len - 1);
            double v;
            if (is_exp(k.operation))
                v = std::exp(from) * std::pow(std::exp(to) / std::exp(from), t);
            else
                v = from + (to - from) * t;
            switch (k.operation) {
            case op::multiply:
            case op::multiply_exp: y[s + j] = y0[s + j] * v; break;
            case op::replace:
            case op::replace_exp: y[s + j] = v * g; break;
            case op::add: y[s + j] = y0[s + j] + v; break;
            case op::replace_add: y[s + j] = v + g; break;
            }
        }
    }
    return y;
}

void apply(const kernel& k, std::vector<float>& y, const std::vector<float>& e, float o, float d, float g) {
    if (k.plain)
        k.plain(y.data(), e.data(), uint32_t(e.size()), o, d);
    else
        k.replacing(y.data(), e.data(), uint32_t(e.size()), o, d, g);
}

std::vector<float> envelope(uint32_t n, bool bipolar, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(bipolar ? -1.0f : 0.0f, 1.0f);
    std::vector<float> e(n);
    for (float& v : e) v = dist(gen);
    return e;
}

} // namespace

TEST(ramp_kernels, match_the_direct_formulas_over_odd_block_sizes) {
    const float o = 0.3f, d = 0.6f, g = 1.7f;
    for (const kernel& k : k_kernels) {
        for (uint32_t n : {1u, 2u, 5u, 31u, 33u, 63u, 65u, 70u, 97u, 130u}) {
            const std::vector<float> e = envelope(n, k.bipolar, n);
            std::vector<float> y0(n);
            for (uint32_t i = 0; i < n; ++i) y0[i] = 0.5f + 0.01f * float(i % 17);
            std::vector<float> y = y0;
            apply(k, y, e, o, d, g);
            const std::vector<double> want = direct(k, e, y0, o, d, g);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_NEAR(y[i], want[i], 2e-6 + 1e-5 * std::fabs(want[i])) << k.name << " n=" << n << " i=" << i;
        }
    }
}

TEST(ramp_kernels, segment_ends_are_exact_and_segments_join) {
    const float o = -0.2f, d = 1.3f, g = 0.75f;
    const uint32_t n = 70; // segments of 32, 32 and 6
    for (const kernel& k : k_kernels) {
        const std::vector<float> e = envelope(n, k.bipolar, 99);
        std::vector<float> y(n, 1.0f);
        apply(k, y, e, o, d, g);
        for (uint32_t end : {31u, 63u, 69u}) {
            const float m = mapped(k, e[end], o, d);
            const float v = is_exp(k.operation) ? std::exp(m) : m;
            float want = v;
            if (k.operation == op::replace || k.operation == op::replace_exp) want = v * g;
            if (k.operation == op::replace_add) want = v + g;
            if (k.operation == op::add) want = 1.0f + v;
            EXPECT_EQ(y[end], want) << k.name << " at " << end;
        }
        // A later segment starts at the previous segment's end value.
        EXPECT_EQ(y[32], y[31]) << k.name;
        EXPECT_EQ(y[64], y[63]) << k.name;
        // The first segment starts at m(e[0]).
        const float m0 = mapped(k, e[0], o, d);
        const float v0 = is_exp(k.operation) ? std::exp(m0) : m0;
        if (k.operation == op::multiply || k.operation == op::multiply_exp) {
            EXPECT_EQ(y[0], v0) << k.name;
        }
    }
}

TEST(ramp_kernels, a_one_sample_segment_writes_its_start_value) {
    const float o = 0.1f, d = 2.0f;
    for (uint32_t n : {1u, 33u}) {
        std::vector<float> e = envelope(n, false, 5);
        std::vector<float> y(n, 0.0f);
        ramp_replace_add(y.data(), e.data(), n, o, d, 0.0f);
        // n = 1: the start is m(e[0]); n = 33: the last segment starts at m(e[31]).
        const float start = n == 1 ? o + d * e[0] : o + d * e[31];
        EXPECT_EQ(y[n - 1], start) << n;
    }
}

TEST(ramp_kernels, exp_kernel_survives_an_underflowing_start) {
    const std::vector<float> e = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<float> y(4, 1.0f);
    ramp_multiply_exp(y.data(), e.data(), 4, -200.0f, 200.0f); // e^-200 is 0 in single precision
    for (float v : y) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(y[3], 1.0f);
}

TEST(ramp_kernels, zero_frames_write_nothing) {
    float y = 5.0f;
    const float e = 1.0f;
    ramp_replace(&y, &e, 0, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(y, 5.0f);
}
