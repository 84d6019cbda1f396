#include "audio/tools/block_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Audio::tools;

// 16-byte aligned, padded buffers as the aligned variants want them.
struct alignas(16) block {
    float v[40];
};

block filled(float x) {
    block b;
    std::fill(std::begin(b.v), std::end(b.v), x);
    return b;
}

// A 16-byte aligned heap block of n floats (n a multiple of 4), as memory::buffers gives.
struct memory_block {
    explicit memory_block(uint64_t n) : data_(static_cast<float*>(std::aligned_alloc(16, n * sizeof(float)))) {}
    ~memory_block() { std::free(data_); }
    memory_block(const memory_block&) = delete;
    memory_block& operator=(const memory_block&) = delete;
    float* data() const { return data_; }
    float& operator[](uint64_t k) const { return data_[k]; }

private:
    float* data_;
};

block counting() {
    block b;
    for (int k = 0; k < 40; ++k) b.v[k] = float(k + 1);
    return b;
}

TEST(BlockOperations, RampsGiveEachSampleItsGainAndReturnTheGainReachedAndTheStep) {
    struct row {
        const char* name;
        uint64_t n;
        float a, b;
        std::vector<float> gains;
        ramp_result result;
    } rows[] = {
        {"0 to 1 over 4", 4, 0.0f, 1.0f, {0.0f, 0.25f, 0.5f, 0.75f}, {1.0f, 0.25f}},
        {"1 to 0 over 4", 4, 1.0f, 0.0f, {1.0f, 0.75f, 0.5f, 0.25f}, {0.0f, -0.25f}},
        {"flat", 3, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.0f}},
        {"one frame", 1, 0.2f, 1.0f, {0.2f}, {1.0f, 0.8f}},
        {"no frames", 0, 0.3f, 1.0f, {}, {0.3f, 0.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        block ones = filled(1.0f);
        const ramp_result scaled = scale_ramp(ones.v, r.n, r.a, r.b);
        block copied = filled(9.0f);
        const block two = filled(2.0f);
        const ramp_result copy = copy_scaled_ramp(copied.v, two.v, r.n, r.a, r.b);
        block added = filled(1.0f);
        const ramp_result add = add_scaled_ramp(added.v, two.v, r.n, r.a, r.b);
        for (uint64_t k = 0; k < r.n; ++k) {
            EXPECT_FLOAT_EQ(ones.v[k], r.gains[k]) << k;
            EXPECT_FLOAT_EQ(copied.v[k], 2.0f * r.gains[k]) << k;
            EXPECT_FLOAT_EQ(added.v[k], 1.0f + 2.0f * r.gains[k]) << k;
        }
        EXPECT_EQ(ones.v[r.n], 1.0f) << "nothing past the block";
        EXPECT_EQ(copied.v[r.n], 9.0f);
        for (const ramp_result& got : {scaled, copy, add}) {
            EXPECT_FLOAT_EQ(got.gain, r.result.gain);
            EXPECT_FLOAT_EQ(got.step, r.result.step);
        }
    }
}

TEST(BlockOperations, AlignedRampsRunOverWholeGroupsWithThePlainGainsAndReturnTheNextGroup) {
    for (uint64_t n : {1u, 4u, 5u, 16u, 19u, 32u}) {
        SCOPED_TRACE(n);
        const float a = 0.25f, b = 1.5f;
        const uint64_t m = simd_frames(n);
        const float step = (b - a) / float(n);

        block plain = counting();
        scale_ramp(plain.v, n, a, b);
        block aligned = counting();
        const ramp_group next = scale_ramp_simd(aligned.v, n, a, b);
        for (uint64_t k = 0; k < n; ++k) EXPECT_EQ(aligned.v[k], plain.v[k]) << k;
        // The padding carries the ramp on; nothing past it is touched.
        for (uint64_t k = n; k < m; ++k) EXPECT_FLOAT_EQ(aligned.v[k], float(k + 1) * (a + float(k) * step)) << k;
        for (uint64_t k = m; k < 40; ++k) EXPECT_EQ(aligned.v[k], float(k + 1)) << k;
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(next.gain[j], a + float(m + j) * step);

        block fill = filled(7.0f);
        fill_ramp_simd(fill.v, n, a, b);
        block add = filled(1.0f);
        add_ramp_simd(add.v, n, a, b);
        const block src = filled(3.0f);
        block copy = filled(0.0f);
        copy_scaled_ramp_simd(copy.v, src.v, n, a, b);
        block add_scaled = filled(1.0f);
        add_scaled_ramp_simd(add_scaled.v, src.v, n, a, b);
        for (uint64_t k = 0; k < m; ++k) {
            const float g = a + float(k) * step;
            EXPECT_FLOAT_EQ(fill.v[k], g);
            EXPECT_FLOAT_EQ(add.v[k], 1.0f + g);
            EXPECT_FLOAT_EQ(copy.v[k], 3.0f * g);
            EXPECT_FLOAT_EQ(add_scaled.v[k], 1.0f + 3.0f * g);
        }
        EXPECT_EQ(fill.v[m], 7.0f);
        EXPECT_EQ(add.v[m], 1.0f);
    }
}

TEST(BlockOperations, AlignedVariantsMatchThePlainOnesOverThePaddedCount) {
    using plain_op = std::function<void(float*, const float*, uint64_t)>;
    struct row {
        const char* name;
        plain_op plain, aligned;
    } rows[] = {
        {"fill", [](float* d, const float*, uint64_t n) { fill(d, n, 0.5f); },
         [](float* d, const float*, uint64_t n) { fill_simd(d, n, 0.5f); }},
        {"copy", [](float* d, const float* s, uint64_t n) { std::memcpy(d, s, n * 4); },
         [](float* d, const float* s, uint64_t n) { copy_simd(d, s, n); }},
        {"add", [](float* d, const float* s, uint64_t n) { add(d, s, n); },
         [](float* d, const float* s, uint64_t n) { add_simd(d, s, n); }},
        {"add constant", [](float* d, const float*, uint64_t n) { add_constant(d, n, 2.0f); },
         [](float* d, const float*, uint64_t n) { add_constant_simd(d, n, 2.0f); }},
        {"negate", [](float* d, const float*, uint64_t n) { scale(d, n, -1.0f); },
         [](float* d, const float*, uint64_t n) { negate_simd(d, n); }},
        {"scale", [](float* d, const float*, uint64_t n) { scale(d, n, 3.0f); },
         [](float* d, const float*, uint64_t n) { scale_simd(d, n, 3.0f); }},
        {"copy scaled", [](float* d, const float* s, uint64_t n) { copy_scaled(d, s, n, 0.5f); },
         [](float* d, const float* s, uint64_t n) { copy_scaled_simd(d, s, n, 0.5f); }},
        {"add scaled", [](float* d, const float* s, uint64_t n) { add_scaled(d, s, n, 0.5f); },
         [](float* d, const float* s, uint64_t n) { add_scaled_simd(d, s, n, 0.5f); }},
    };
    const block source = counting();
    for (const row& r : rows) {
        for (uint64_t n : {1u, 3u, 4u, 17u, 36u}) {
            SCOPED_TRACE(std::string(r.name) + " n=" + std::to_string(n));
            block expected = filled(-1.0f);
            r.plain(expected.v, source.v, simd_frames(n));
            block got = filled(-1.0f);
            r.aligned(got.v, source.v, n);
            for (int k = 0; k < 40; ++k) EXPECT_EQ(got.v[k], expected.v[k]) << k;
        }
    }
}

TEST(BlockOperations, SampleWiseOperations) {
    const block x = counting();
    block dst = filled(1.0f);
    multiply_add(dst.v, x.v, x.v, 3);
    EXPECT_EQ(std::vector<float>(dst.v, dst.v + 4), (std::vector<float>{2, 5, 10, 1}));

    const float left[] = {1, 2, 3}, right[] = {3, 2, 1};
    const float* pair[] = {left, right};
    float mono[3];
    mix_pair_scaled(mono, pair, 3, 0.5f);
    EXPECT_EQ(std::vector<float>(mono, mono + 3), (std::vector<float>{2, 2, 2}));

    float samples[] = {0.5f, -2.0f, 1.5f, -0.25f};
    EXPECT_EQ(clip_and_peak(samples, 4, 0.1f, 1.0f), 2.0f);
    EXPECT_EQ(std::vector<float>(samples, samples + 4), (std::vector<float>{0.5f, -1.0f, 1.0f, -0.25f}));
    EXPECT_EQ(clip_and_peak(samples, 4, 3.0f, 1.0f), 3.0f) << "a larger peak passed in stays";
}

TEST(BlockOperations, LargestMagnitudeAtEveryOffsetAndLengthPassesNaNOver) {
    // The loudest sample at each place of blocks starting at each alignment, so that both
    // vector lanes and the tail are checked against the plain loop.
    std::vector<float> data(64);
    for (std::size_t offset = 0; offset < 4; ++offset)
        for (uint64_t n = 0; n <= 40; ++n)
            for (uint64_t loud = 0; loud < std::max<uint64_t>(n, 1); ++loud) {
                for (std::size_t i = 0; i < data.size(); ++i) data[i] = 0.125f * float(i % 5) - 0.25f;
                if (n > 0) data[offset + loud] = (loud % 2 != 0) ? -3.0f : 3.0f;
                const float expected = n == 0 ? 0.5f : 3.0f;
                ASSERT_EQ(largest_magnitude(data.data() + offset, n, 0.5f), expected)
                    << "offset " << offset << " n " << n << " loud at " << loud;
            }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float with_nan[] = {nan, 0.25f, -nan, 0.5f, nan, nan, nan, nan, -0.75f, nan, nan};
    EXPECT_EQ(largest_magnitude(with_nan, 11), 0.75f);
    EXPECT_EQ(largest_magnitude(with_nan, 11, 2.0f), 2.0f) << "a larger peak passed in stays";
    const float inf = std::numeric_limits<float>::infinity();
    const float with_inf[] = {0, 0, 0, 0, 0, 0, -inf, 0, 0};
    EXPECT_EQ(largest_magnitude(with_inf, 9), inf);
}

// The writers of the host's outputs: exactly n frames at any alignment, in heap buffers exactly
// n long so that the address sanitizer sees a frame written past them; one float off 16-byte
// alignment as a host or a split block hands them over.
TEST(BlockOperations, HostWritersTouchExactlyNFramesAtAnyAlignmentAndHoldTheLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (uint64_t n : {1u, 3u, 250u, 257u}) {
        for (std::size_t offset : {0u, 1u}) {
            // One block of n + offset floats: the written frames end exactly at its end.
            std::unique_ptr<float[]> dst_block(new float[n + offset]);
            std::unique_ptr<float[]> src_block(new float[n + offset]);
            float* dst = dst_block.get() + offset;
            float* src = src_block.get() + offset;
            for (uint64_t k = 0; k < n; ++k) {
                src[k] = k % 7 == 3 ? nan : k % 11 == 5 ? -inf : 1.5f * float(k % 5) - 3.0f;
                dst[k] = 0.25f;
            }
            const float step = (0.5f - 1.5f) / float(n);
            float peak = store_limited_ramp(dst, src, n, 1.5f, 0.5f, 2.0f);
            float want_peak = 0.0f;
            for (uint64_t k = 0; k < n; ++k) {
                const float x = src[k] * (1.5f + float(k) * step);
                const float want = std::isnan(x) ? 0.0f : std::clamp(x, -2.0f, 2.0f);
                ASSERT_EQ(dst[k], want) << "store n " << n << " offset " << offset << " frame " << k;
                want_peak = std::max(want_peak, std::fabs(want));
            }
            EXPECT_EQ(peak, want_peak) << n;
            peak = add_limited_ramp(dst, src, n, 1.0f, 1.0f, std::numeric_limits<float>::max(), 5.0f);
            for (uint64_t k = 0; k < n; ++k) {
                const float before = std::isnan(src[k] * (1.5f + float(k) * step))
                                         ? 0.0f
                                         : std::clamp(src[k] * (1.5f + float(k) * step), -2.0f, 2.0f);
                const float x = before + src[k];
                const float want = std::isnan(x) ? 0.0f : std::clamp(x, -std::numeric_limits<float>::max(),
                                                                      std::numeric_limits<float>::max());
                ASSERT_EQ(dst[k], want) << "add n " << n << " offset " << offset << " frame " << k;
                ASSERT_TRUE(std::isfinite(dst[k]));
            }
            EXPECT_GE(peak, 5.0f) << "a larger peak passed in stays";
        }
    }
    float in_place[] = {3.0f, nan, -inf, 0.5f, -0.5f};
    EXPECT_EQ(store_limited_ramp(in_place, in_place, 5, 1.0f, 1.0f, 2.0f), 2.0f);
    EXPECT_EQ(std::vector<float>(in_place, in_place + 5), (std::vector<float>{2.0f, 0.0f, -2.0f, 0.5f, -0.5f}));
}

// The mixer's one-pass mixes write what copy_scaled_simd and add_scaled_simd write, bit for
// bit, and meter the source's first n frames only: a loud sample in the padding is not theirs.
TEST(BlockOperations, MeteredMixesMatchThePlainKernelsAndMeterExactlyNFrames) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths around the 4-, 8- and 16-frame groups of the loops a processor may take.
    for (uint64_t n : {1u, 3u, 4u, 13u, 16u, 17u, 31u, 44u, 250u, 257u}) {
        for (float x : {1.0f, 0.7f}) {
            for (bool add : {false, true}) {
                memory_block src(simd_frames(n)), got(simd_frames(n)), want(simd_frames(n));
                for (uint64_t k = 0; k < simd_frames(n); ++k) {
                    src[k] = k < n ? (k % 9 == 4 ? nan : 0.01f * float(int(k % 17) - 8)) : 50.0f;
                    got[k] = want[k] = 0.125f * float(k % 3);
                }
                if (n > 2) src[n / 2] = -0.95f;
                float peak = 0.05f;
                if (add) {
                    add_scaled_metered_simd(got.data(), src.data(), n, x, &peak);
                    add_scaled_simd(want.data(), src.data(), n, x);
                } else {
                    copy_scaled_metered_simd(got.data(), src.data(), n, x, &peak);
                    copy_scaled_simd(want.data(), src.data(), n, x);
                }
                ASSERT_EQ(std::memcmp(got.data(), want.data(), simd_frames(n) * sizeof(float)), 0)
                    << "n " << n << " x " << x << (add ? " add" : " copy");
                EXPECT_EQ(peak, largest_magnitude(src.data(), n, 0.05f)) << "n " << n << " x " << x;
                float* none = nullptr;
                add ? add_scaled_metered_simd(got.data(), src.data(), n, x, none)
                    : copy_scaled_metered_simd(got.data(), src.data(), n, x, none);

                // The pair: each side what the single call leaves, metered or not.
                memory_block right(simd_frames(n)), pair_left(simd_frames(n)), pair_right(simd_frames(n)),
                    one_right(simd_frames(n));
                for (uint64_t k = 0; k < simd_frames(n); ++k) {
                    right[k] = k < n ? -0.003f * float(k % 29) : -60.0f;
                    pair_left[k] = want[k];
                    pair_right[k] = one_right[k] = 0.25f - 0.0625f * float(k % 5);
                }
                for (bool metered : {true, false}) {
                    float* const pair_dst[2] = {pair_left.data(), pair_right.data()};
                    const float* const pair_src[2] = {src.data(), right.data()};
                    float pair_peaks[2] = {0.05f, 0.01f};
                    float one_peaks[2] = {0.05f, 0.01f};
                    add ? add_pair_scaled_metered_simd(pair_dst, pair_src, n, x, metered ? pair_peaks : nullptr)
                        : copy_pair_scaled_metered_simd(pair_dst, pair_src, n, x, metered ? pair_peaks : nullptr);
                    add ? add_scaled_metered_simd(want.data(), src.data(), n, x, metered ? one_peaks : nullptr)
                        : copy_scaled_metered_simd(want.data(), src.data(), n, x, metered ? one_peaks : nullptr);
                    add ? add_scaled_metered_simd(one_right.data(), right.data(), n, x, metered ? one_peaks + 1 : nullptr)
                        : copy_scaled_metered_simd(one_right.data(), right.data(), n, x, metered ? one_peaks + 1 : nullptr);
                    ASSERT_EQ(std::memcmp(pair_left.data(), want.data(), simd_frames(n) * sizeof(float)), 0)
                        << "pair left, n " << n << " x " << x << (add ? " add" : " copy");
                    ASSERT_EQ(std::memcmp(pair_right.data(), one_right.data(), simd_frames(n) * sizeof(float)), 0)
                        << "pair right, n " << n << " x " << x << (add ? " add" : " copy");
                    EXPECT_EQ(pair_peaks[0], one_peaks[0]) << "n " << n;
                    EXPECT_EQ(pair_peaks[1], one_peaks[1]) << "n " << n;
                }
            }
        }
    }
}

// A gain at rest takes its own eight-frame loop: the ramp's arithmetic (a + k * 0, so -0 becomes
// +0; NaN to 0; clamped) to the last bit, at every length around the eight- and four-frame
// groups, both alignments of the host's memory, gains that round, -0, and samples that are not
// numbers, infinite or past the limit. Nothing beyond n is written.
TEST(BlockOperations, AStoreAtRestIsTheRampsArithmeticToTheLastBit) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::nanf(""), inf, -inf, 3.5f, -2.0f, -0.0f, 1e-42f};
    const float gains[] = {1.0f, 0.7071f, 0.0f, -0.0f, 1.9f, -1.3f};
    const uint64_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 255, 256, 257};
    for (const float gain : gains)
        for (const uint64_t n : lengths)
            for (const uint64_t offset : {0u, 1u}) {
                std::vector<float> src(n + 1);
                for (uint64_t i = 0; i < n + 1; ++i) src[i] = std::sin(0.37f * float(i)) * 2.5f;
                for (uint64_t i = 0; i < n; i += 5) src[i] = specials[(i / 5) % std::size(specials)];
                std::vector<float> want(n + 2, 42.0f), got(n + 2, 42.0f);
                float want_peak = 0.25f;
                for (uint64_t k = 0; k < n; ++k) {
                    const float x = src[offset + k] * (gain + float(k) * 0.0f);
                    const float held = x != x ? 0.0f : std::min(std::max(x, -2.0f), 2.0f);
                    want[offset + k] = held;
                    want_peak = std::max(want_peak, std::fabs(held));
                }
                const float got_peak = Audio::tools::store_limited_ramp(got.data() + offset, src.data() + offset, n,
                                                                        gain, gain, 2.0f, 0.25f);
                EXPECT_EQ(std::bit_cast<uint32_t>(got_peak), std::bit_cast<uint32_t>(want_peak))
                    << "gain " << gain << ", " << n << " frames";
                for (uint64_t i = 0; i < n + 2; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                        << "frame " << i << ", gain " << gain << ", " << n << " frames at offset " << offset;
            }
}

TEST(BlockOperations, NonFiniteGainsBecomeZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    block b = counting();
    b.v[0] = nan;
    b.v[5] = -inf;
    b.v[6] = inf;
    b.v[9] = -nan;
    b.v[10] = std::numeric_limits<float>::max();
    b.v[11] = std::numeric_limits<float>::denorm_min();
    zero_non_finite_simd(b.v, 13); // 16 frames
    for (int k = 0; k < 16; ++k) {
        const bool spoiled = k == 0 || k == 5 || k == 6 || k == 9;
        const float want = spoiled ? 0.0f
                           : k == 10 ? std::numeric_limits<float>::max()
                           : k == 11 ? std::numeric_limits<float>::denorm_min()
                                     : float(k + 1);
        EXPECT_EQ(b.v[k], want) << k;
    }
    EXPECT_EQ(b.v[16], 17.0f) << "past the padded count: untouched";
}

TEST(BlockOperations, DenormalsAreFlushedToPositiveZeroAndGuarded) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float smallest_normal = std::numeric_limits<float>::min();
    const float in[] = {tiny, -tiny, smallest_normal / 2, smallest_normal, -0.0f, 1.0f,
                        std::numeric_limits<float>::infinity()};
    float out[7];
    flush_denormals(out, in, 7);
    const float expected[] = {0.0f, 0.0f, 0.0f, smallest_normal, -0.0f, 1.0f, std::numeric_limits<float>::infinity()};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(out[k], expected[k]) << k;
        EXPECT_EQ(std::signbit(out[k]), std::signbit(expected[k])) << k;
    }
    float guarded[2];
    const float quiet[] = {0.0f, 0.5f};
    add_denormal_guard(guarded, quiet, 2);
    EXPECT_EQ(guarded[0], 1e-20f);
    EXPECT_EQ(guarded[1], 0.5f);
}

TEST(BlockOperations, ExponentialRampsMultiplyByAConstantRatio) {
    float buf[4] = {1, 1, 1, 1};
    const float r = scale_exp_ramp(buf, 4, 1.0f, 16.0f);
    EXPECT_FLOAT_EQ(r, 2.0f);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(buf[k], std::pow(2.0f, float(k))) << k;

    float fill[2];
    EXPECT_FLOAT_EQ(fill_exp_ramp(fill, 2, 0.5f, 0.125f), 0.5f);
    EXPECT_FLOAT_EQ(fill[0], 0.5f);
    EXPECT_FLOAT_EQ(fill[1], 0.25f);

    // From silence there is no ratio: a linear ramp, ratio 1, and no NaN.
    float from_zero[4];
    EXPECT_EQ(fill_exp_ramp(from_zero, 4, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(std::vector<float>(from_zero, from_zero + 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

TEST(BlockOperations, BalanceGainsAndDecibels) {
    struct row {
        float p, g;
        channel_gains expected;
    } rows[] = {
        {-2.0f, 1.0f, {1.0f, 0.0f}}, {-1.0f, 1.0f, {1.0f, 0.0f}},  {-0.5f, 1.0f, {1.0f, 0.5f}},
        {0.0f, 0.8f, {0.8f, 0.8f}},  {0.25f, 1.0f, {0.75f, 1.0f}}, {1.0f, 1.0f, {0.0f, 1.0f}},
        {3.0f, 2.0f, {0.0f, 2.0f}},
    };
    for (const row& r : rows) {
        const channel_gains got = balance_gains(r.p, r.g);
        EXPECT_FLOAT_EQ(got.left, r.expected.left) << r.p;
        EXPECT_FLOAT_EQ(got.right, r.expected.right) << r.p;
    }
    EXPECT_FLOAT_EQ(amplitude_to_db(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(amplitude_to_db(2.0f), 6.0f);
    EXPECT_FLOAT_EQ(amplitude_to_db(0.25f), -12.0f);
    EXPECT_EQ(amplitude_to_db(0.0f), -std::numeric_limits<float>::infinity());
}

TEST(BlockOperations, ChannelOperations) {
    float a0[5] = {1, 2, 3, 4, 5}, a1[5] = {6, 7, 8, 9, 10};
    float b0[5] = {}, b1[5] = {};
    float* a[] = {a0, a1};
    float* b[] = {b0, b1};
    copy_reversed_channels(b, a, 5, 2);
    EXPECT_EQ(std::vector<float>(b1, b1 + 5), (std::vector<float>{10, 9, 8, 7, 6}));
    copy_channels(b, a, 3, 2);
    EXPECT_EQ(std::vector<float>(b0, b0 + 5), (std::vector<float>{1, 2, 3, 2, 1}));
    clear_channels_at(a, 1, 2, 2);
    EXPECT_EQ(std::vector<float>(a1, a1 + 5), (std::vector<float>{6, 0, 0, 9, 10}));
    clear_channels(a, 4, 1);
    EXPECT_EQ(std::vector<float>(a0, a0 + 5), (std::vector<float>{0, 0, 0, 0, 5}));

    block c0 = filled(1.0f), c1 = filled(1.0f);
    float* c[] = {c0.v, c1.v};
    clear_channels_simd(c, 5, 2);
    EXPECT_EQ(c1.v[7], 0.0f);
    EXPECT_EQ(c1.v[8], 1.0f);
    block d0 = filled(0.0f), d1 = filled(0.0f);
    float* d[] = {d0.v, d1.v};
    const block s = counting();
    const float* src[] = {s.v, s.v};
    copy_channels_simd(d, src, 2, 2);
    EXPECT_EQ(std::vector<float>(d1.v, d1.v + 5), (std::vector<float>{1, 2, 3, 4, 0}));
}

// One odd sample anywhere, in ranges shorter and longer than the eight the wide form takes at
// once and at any alignment, makes the range of another origin.
TEST(BlockOperations, SixteenBitOriginIsEverySampleOnTheGridWithinReach) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float odd;
        bool fits;
    } values[] = {
        {"-1", -1.0f, true},
        {"+1", 1.0f, true},
        {"-0", -0.0f, true},
        {"the reach's top", 64.0f, true},
        {"the reach's bottom", -64.0f, true},
        {"past the top", 64.0f + 1.0f / 32768.0f, false},
        {"a 24-bit step", 1.0f / 8388608.0f, false},
        {"half a step", 0.5f / 32768.0f, false},
        {"NaN", nan, false},
        {"infinity", inf, false},
        {"minus infinity", -inf, false},
    };
    std::vector<float> storage(64);
    for (const auto& v : values) {
        for (const uint64_t n : {1u, 7u, 8u, 9u, 16u, 23u, 40u}) {
            for (const uint64_t shift : {0u, 1u, 3u}) {
                for (uint64_t at = 0; at < n; ++at) {
                    float* x = storage.data() + shift;
                    for (uint64_t k = 0; k < n; ++k)
                        x[k] = float(int32_t(k * 2654435761u % 65536u) - 32768) / 32768.0f;
                    x[at] = v.odd;
                    EXPECT_EQ(of_16_bit_origin(x, n), v.fits)
                        << v.what << " at " << at << " of " << n << " shifted " << shift;
                }
            }
        }
    }
    EXPECT_TRUE(of_16_bit_origin(storage.data(), 0));
}

} // namespace
