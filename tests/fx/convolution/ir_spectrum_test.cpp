#include "fx/convolution/ir_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "fx/convolution/convolution_test_support.h"
#include "fx/core/real_fft.h"

using namespace dsp::sampler;
namespace ct = convolution_test;

// Partition j against a direct DFT of frames j·B .. j·B + B − 1 and B zeros, in the packed layout.
TEST(ir_spectrum, partitions_are_packed_dfts_of_zero_padded_blocks) {
    real_fft fft;
    const uint64_t b = 16;
    const auto h = ct::noise(40, 61);
    ir_spectrum s(h.data(), h.size(), fft, b);
    ASSERT_EQ(s.partition_count(), 3u);
    EXPECT_EQ(s.block_size(), b);
    for (uint64_t j = 0; j < 3; ++j) {
        const float* p = s.block(j);
        for (uint64_t k = 0; k <= b; ++k) {
            double re = 0, im = 0;
            for (uint64_t t = 0; t < b && j * b + t < h.size(); ++t) {
                const double a = -2.0 * std::numbers::pi * double(k * t) / double(2 * b);
                re += h[j * b + t] * std::cos(a);
                im += h[j * b + t] * std::sin(a);
            }
            const double got_re = k == b ? p[b] : p[k];
            EXPECT_NEAR(got_re, re, 1e-5) << j << "/" << k;
            if (k != 0 && k != b) {
                EXPECT_NEAR(p[b + k], im, 1e-5) << j << "/" << k;
            }
        }
    }
}

TEST(ir_spectrum, denormal_and_non_finite_frames_count_as_zero) {
    real_fft fft;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (float v : bad) {
        std::vector<float> h{1.0f, 0.0f, 0.0f, 0.0f};
        h[2] = v;
        ir_spectrum s(h.data(), h.size(), fft, 4);
        std::vector<float> clean{1.0f, 0.0f, 0.0f, 0.0f};
        ir_spectrum want(clean.data(), clean.size(), fft, 4);
        for (uint64_t k = 0; k < 8; ++k) EXPECT_EQ(s.block(0)[k], want.block(0)[k]) << v << " " << k;
    }
}

TEST(ir_spectrum, no_frames_or_no_length_gives_no_partitions) {
    real_fft fft;
    const float one = 1.0f;
    EXPECT_EQ(ir_spectrum(nullptr, 100, fft, 128).partition_count(), 0u);
    EXPECT_EQ(ir_spectrum(&one, 0, fft, 128).partition_count(), 0u);
}

TEST(ir_spectrum, blend_weights_each_partition_and_zeroes_denormals) {
    real_fft fft;
    const auto ha = ct::noise(300, 71);  // 3 partitions
    const auto hb = ct::noise(128, 72);  // 1 partition
    const memory::intrusive_ptr<ir_spectrum> a(new ir_spectrum(ha.data(), ha.size(), fft, 128));
    const memory::intrusive_ptr<ir_spectrum> b(new ir_spectrum(hb.data(), hb.size(), fft, 128));
    struct row {
        const ir_spectrum* a;
        const ir_spectrum* b;
        float wa, wb;
        uint64_t partitions;
    };
    const row rows[] = {{a.get(), nullptr, 0.5f, 2.0f, 3}, {nullptr, b.get(), 0.5f, 2.0f, 1},
                        {a.get(), b.get(), 0.5f, 2.0f, 3}, {b.get(), a.get(), 0.25f, -1.0f, 3}};
    for (const row& r : rows) {
        const auto c = ir_spectrum::blend(r.a, r.b, 128, r.wa, r.wb);
        ASSERT_EQ(c->partition_count(), r.partitions);
        for (uint64_t i = 0; i < r.partitions; ++i)
            for (uint64_t k = 0; k < 256; ++k) {
                float want = 0.0f;
                if (r.a && i < r.a->partition_count()) want += r.wa * r.a->block(i)[k];
                if (r.b && i < r.b->partition_count()) want += r.wb * r.b->block(i)[k];
                ASSERT_EQ(c->block(i)[k], want) << i << "/" << k;
            }
    }
    // Weights that push every product into the denormal range leave zeros.
    const auto tiny = ir_spectrum::blend(a.get(), nullptr, 128, 1e-39f, 0.0f);
    for (uint64_t k = 0; k < 256; ++k) EXPECT_EQ(std::fpclassify(tiny->block(0)[k]) == FP_SUBNORMAL, false);
    EXPECT_EQ(ir_spectrum::blend(nullptr, nullptr, 128, 1, 1)->partition_count(), 0u);
}
