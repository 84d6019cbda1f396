#include "modulation/curve_multi_step_matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"

using dsp::modifier::curve_multi_step_matrix;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

curve_multi_step_matrix curve_of(const std::vector<float>& steps) {
    curve_multi_step_matrix c(int32_t(steps.size()));
    for (std::size_t i = 0; i < steps.size(); ++i) c.set_step(int32_t(i), steps[i]);
    return c;
}

} // namespace

TEST(curve_multi_step_matrix, the_default_polyline_is_the_linear_mapping) {
    const curve_multi_step_matrix c;
    EXPECT_EQ(c.get_step_count(), 16);
    EXPECT_EQ(c.get_step(15), 1.0f);
    EXPECT_EQ(c.get_step(127), 1.0f);
    for (int i = 0; i <= 100; ++i) {
        const float x = float(i) / 100.0f;
        EXPECT_NEAR(c.polyline(x, 0.0f, 1.0f), x, 1e-6f) << x;
        EXPECT_NEAR(c.polyline(x, -2.0f, 6.0f), -2.0f + 8.0f * x, 1e-5f) << x;
    }
}

TEST(curve_multi_step_matrix, evaluations_against_worked_examples) {
    const curve_multi_step_matrix four = curve_of({0.1f, 0.4f, 0.3f, 0.9f});
    const curve_multi_step_matrix two = curve_of({0.0f, 1.0f});
    struct row {
        const char* what;
        float got;
        float expected;
    };
    const row rows[] = {
        // polyline: steps at k / (n - 1)
        {"polyline at x = 1 gives the last step", four.polyline(1.0f, 0.0f, 1.0f), 0.9f},
        {"polyline halfway between steps 1 and 2", four.polyline(0.5f, 0.0f, 1.0f), 0.35f},
        {"polyline below 0 is taken as 0", four.polyline(-3.0f, 0.0f, 1.0f), 0.1f},
        {"polyline mapped onto 10..20", four.polyline(1.0f / 3.0f, 10.0f, 20.0f), 14.0f},
        // plain steps: k = trunc(n x)
        {"steps at 0.3 give s[1]", four.steps(0.3f, 0.0f, 1.0f), 0.4f},
        {"steps at 1 give s[3]", four.steps(1.0f, 0.0f, 1.0f), 0.9f},
        {"steps at 0.74 give s[2]", four.steps(0.74f, 0.0f, 1.0f), 0.3f},
        // smoothed steps, no smoothing: a staircase with jumps at the cell boundaries
        {"a = 0 before the boundary", two.smoothed_steps(0.49f, 0.0f, 1.0f, 0.0f, 0.0f), 0.0f},
        {"a = 0 at the boundary", two.smoothed_steps(0.5f, 0.0f, 1.0f, 0.0f, 0.0f), 1.0f},
        {"a = 0 past the boundary", two.smoothed_steps(0.6f, 0.0f, 1.0f, 0.0f, 0.0f), 1.0f},
        // full smoothing: the midpoint at the boundary from both sides
        {"a = 1 at the boundary", two.smoothed_steps(0.5f, 0.0f, 1.0f, 1.0f, 0.0f), 0.5f},
        {"a = 1 just before it", two.smoothed_steps(0.499999f, 0.0f, 1.0f, 1.0f, 0.0f), 0.5f},
        {"a = 1 at a step's centre", two.smoothed_steps(0.25f, 0.0f, 1.0f, 1.0f, 0.0f), 0.0f},
        {"a = 1 at the other centre", two.smoothed_steps(0.75f, 0.0f, 1.0f, 1.0f, 0.0f), 1.0f},
        // halfway through the first half: p + (mid - p)(1 + cos(5 pi / 4))
        {"a = 1 a quarter into the transition", two.smoothed_steps(0.375f, 0.0f, 1.0f, 1.0f, 0.0f),
         float(0.5 * (1.0 + std::cos(1.25 * 3.14159265358979323846)))},
        // half smoothing leaves half the jump at the boundary
        {"a = 0.5 at the boundary from the left", two.smoothed_steps(0.49999f, 0.0f, 1.0f, 0.5f, 0.0f), 0.25f},
        {"a = 0.5 at the boundary", two.smoothed_steps(0.5f, 0.0f, 1.0f, 0.5f, 0.0f), 0.75f},
        // a bend moves where the transition happens, not where it starts or ends
        {"bend -1 slows the first half", two.smoothed_steps(0.375f, 0.0f, 1.0f, 1.0f, -1.0f),
         float(0.5 * (1.0 + std::cos(std::pow(0.5, 10.0) * 1.5707963267948966 + 3.14159265358979323846)))},
        {"bend +1 at the boundary", two.smoothed_steps(0.5f, 0.0f, 1.0f, 1.0f, 1.0f), 0.5f},
    };
    for (const row& r : rows) EXPECT_NEAR(r.got, r.expected, 2e-5f) << r.what;
}

TEST(curve_multi_step_matrix, values_are_clamped_to_the_range) {
    const curve_multi_step_matrix c = curve_of({-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(c.steps(0.0f, 10.0f, 20.0f), 10.0f);
    EXPECT_EQ(c.steps(0.5f, 10.0f, 20.0f), 20.0f);
    EXPECT_EQ(c.steps(0.9f, 10.0f, 20.0f), 10.0f) << "not a number counts as 0";
}

TEST(curve_multi_step_matrix, step_counts_are_clamped) {
    curve_multi_step_matrix c;
    c.set_step_count(1);
    EXPECT_EQ(c.get_step_count(), 2);
    c.set_step_count(1000);
    EXPECT_EQ(c.get_step_count(), 128);
    EXPECT_EQ(c.polyline(1.0f, 0.0f, 1.0f), 1.0f) << "the last of 128 steps, nothing past the array";
    struct row {
        float x;
        int32_t steps;
    };
    for (const row& r : {row{0.0f, 2}, row{1.0f, 64}, row{0.5f, 33}, row{-4.0f, 2}, row{9.0f, 64}}) {
        c.set_step_count_normalized(r.x);
        EXPECT_EQ(c.get_step_count(), r.steps) << r.x;
    }
    c.set_step_count(16);
    EXPECT_NEAR(c.get_step_count_normalized(), 14.0f / 62.0f, 1e-6f);
}

TEST(cmsm_chunk, exact_bytes_and_round_trip) {
    curve_multi_step_matrix c = curve_of({0.0f, 0.75f, 0.25f});
    c.set_preset_url("zigzag");
    EXPECT_EQ(c.get_chunk_size(), 544u + 6u);
    const bytes b = saved(c);
    ASSERT_EQ(b.size(), 550u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "cmsm");
    EXPECT_EQ(word_at(b, 4), 542u);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 3u);
    EXPECT_EQ(word_at(b, 16), std::bit_cast<uint32_t>(0.0f));
    EXPECT_EQ(word_at(b, 20), std::bit_cast<uint32_t>(0.75f));
    EXPECT_EQ(word_at(b, 24), std::bit_cast<uint32_t>(0.25f));
    EXPECT_EQ(word_at(b, 28), std::bit_cast<uint32_t>(1.0f)) << "entries past the steps are kept";
    EXPECT_EQ(std::string(b.begin() + 528, b.begin() + 532), "strn");
    EXPECT_EQ(word_at(b, 532), 14u);
    EXPECT_EQ(word_at(b, 536), 0u);
    EXPECT_EQ(word_at(b, 540), 6u);
    EXPECT_EQ(std::string(b.begin() + 544, b.end()), "zigzag");

    curve_multi_step_matrix back;
    back.load_chunk(chunk_of(b));
    EXPECT_EQ(saved(back), b);

    bytes small(549, 0x11);
    EXPECT_FALSE(c.save_chunk(small.data(), 549));
    EXPECT_EQ(small, bytes(549, 0x11));
}

TEST(cmsm_chunk, newer_truncated_or_odd_chunks) {
    curve_multi_step_matrix source = curve_of({0.5f, 0.5f});
    const bytes good = saved(source);
    const curve_multi_step_matrix untouched;
    const bytes before = saved(untouched);

    bytes newer = good;
    chunks::write_be32(newer.data() + 8, 1001);
    bytes truncated(good.begin(), good.begin() + 400);
    chunks::write_be32(truncated.data() + 4, 392);
    for (const bytes& b : {newer, truncated}) {
        curve_multi_step_matrix c;
        c.load_chunk(chunk_of(b));
        EXPECT_EQ(saved(c), before);
    }

    // An older version is read; a stored count outside 2..128 is clamped.
    for (const auto& [stored, taken] : {std::pair{1u, 2}, std::pair{0xFFFFFFFFu, 2}, std::pair{999u, 128}}) {
        bytes odd = good;
        chunks::write_be32(odd.data() + 8, 900);
        chunks::write_be32(odd.data() + 12, stored);
        curve_multi_step_matrix c;
        c.load_chunk(chunk_of(odd));
        EXPECT_EQ(c.get_step_count(), taken) << stored;
    }
}

TEST(curve_multi_step_matrix, exchange_trades_count_values_and_name) {
    curve_multi_step_matrix a = curve_of({0.2f, 0.8f});
    a.set_preset_url("a");
    curve_multi_step_matrix b;
    a.exchange(b);
    EXPECT_EQ(a.get_step_count(), 16);
    EXPECT_EQ(a.get_preset_url(), "");
    EXPECT_EQ(b.get_step_count(), 2);
    EXPECT_EQ(b.get_step(1), 0.8f);
    EXPECT_EQ(b.get_preset_url(), "a");
}
