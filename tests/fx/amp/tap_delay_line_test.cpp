// The growable tap delay line and the feedback delay network built from it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amp_test_support.h"
#include "fx/amp/tap_delay_line.h"

using namespace dsp::sampler;

TEST(tap_delay_line, a_new_line_and_when_it_grows) {
    tap_delay_line line;
    EXPECT_EQ(line.allocated(), 1536);
    EXPECT_EQ(line.length(), 1535);
    EXPECT_EQ(line.tap_delay(0), 512.0f);
    EXPECT_EQ(line.size_guard(), -1);

    struct row {
        float delay;
        int32_t length; // after setting it
    };
    const row rows[] = {
        {1535.0f, 1535}, // equal to L: no growth
        {1535.5f, 2558}, // L + 0.5: trunc(d) + 1023
        {100.0f, 2558},  // never shrinks
        {-4.0f, 2558},   // a negative delay counts as 0
        {NAN, 2558},
    };
    for (const row& r : rows) {
        line.set_tap_delay(3, r.delay);
        EXPECT_EQ(line.length(), r.length) << r.delay;
        EXPECT_EQ(line.size_guard(), -1) << r.delay;
    }
    EXPECT_EQ(line.tap_delay(3), 0.0f);
}

TEST(tap_delay_line, a_grown_line_is_silent_and_a_reserved_one_keeps_its_content) {
    tap_delay_line line(8.0f);
    for (int i = 0; i < 500; ++i) line.write(1.0f + float(i));
    line.set_tap_delay(0, float(line.length()) + 0.5f);
    for (int32_t i = 0; i <= line.length(); ++i) ASSERT_EQ(line.data()[i], 0.0f) << i;
    EXPECT_EQ(line.read_tap0(), 0.0f);

    tap_delay_line kept(8.0f);
    kept.reserve(4000.0f);
    const int32_t size = kept.allocated();
    for (int i = 0; i < 100; ++i) kept.write(float(i));
    kept.set_tap_delay(0, 3999.0f);
    EXPECT_EQ(kept.allocated(), size) << "a reserved line does not grow again";
    kept.set_tap_delay(0, 10.0f);
    EXPECT_EQ(kept.read_tap0(), 90.0f);
}

TEST(tap_delay_line, reads_wrap_inside_the_ring) {
    tap_delay_line line(8.0f); // L = 1031
    const int32_t L = line.length();
    struct row {
        int32_t writes; // samples written first (the write position is writes mod L)
        float delay;
        float expect; // the sample value read, samples being numbered from 1
    };
    const row rows[] = {
        {10, 3.0f, 8.0f},        // plain
        {10, 3.9f, 7.0f},        // truncated position: 10 - 3.9 = 6.1 -> index 6 holds sample 7
        {10, 10.0f, 1.0f},       // position 0
        {10, 10.5f, 0.0f},       // wraps below 0: L - 0.5 -> index L - 1, never written
        {L + 5, float(L), 6.0f}, // delay L lands on the write position itself
        {L + 5, 0.0f, 6.0f},
    };
    for (const row& r : rows) {
        line.clear();
        for (int32_t i = 1; i <= r.writes; ++i) line.write(float(i));
        line.set_tap_delay(0, r.delay);
        EXPECT_EQ(line.read_tap0(), r.expect) << r.writes << " " << r.delay;
        EXPECT_GE(line.read_position(0), 0.0f);
        EXPECT_LT(line.read_position(0), float(L));
    }
    EXPECT_EQ(line.index_of(float(L)), 0) << "a position on L folds to 0";
}

TEST(tap_delay_line, tiny_values_are_stored_as_zero) {
    tap_delay_line line(2.0f);
    line.write(1e-35f);
    line.write(-1e-38f);
    line.write(1e-20f);
    EXPECT_EQ(line.data()[0], 0.0f);
    EXPECT_EQ(line.data()[1], 0.0f);
    EXPECT_EQ(line.data()[2], 1e-20f);
}

TEST(feedback_delay_network, construction) {
    feedback_delay_network n(4);
    EXPECT_EQ(n.line_count(), 4);
    EXPECT_FLOAT_EQ(n.matrix_term(), -0.25f);
    EXPECT_FLOAT_EQ(n.output_gain(), 0.25f);
    EXPECT_EQ(n.feedback(), 0.5f);
    EXPECT_EQ(n.damping_mix(), 1.0f);
    EXPECT_EQ(n.rate(), 44100.0f);
    EXPECT_EQ(n.damper(0).frequency(), 20000.0);
    EXPECT_EQ(feedback_delay_network(0).line_count(), 1);
    EXPECT_EQ(feedback_delay_network(12).line_count(), 8);
    n.set_delay(4, 900.0f); // no such line
    n.set_delay(-1, 900.0f);
    EXPECT_EQ(n.line(3).tap_delay(0), 512.0f);
}

TEST(feedback_delay_network, without_feedback_and_damping_it_is_the_mean_of_its_delays) {
    feedback_delay_network n(3);
    const float delays[3] = {5, 11, 17};
    for (int32_t i = 0; i < 3; ++i) n.set_delay(i, delays[i]);
    n.set_feedback(0.0f);
    n.set_matrix_term(0.0f);
    n.set_damping_mix(0.0f);
    const std::vector<float> x = amp_test::noise(200, 1.0f);
    for (std::size_t t = 0; t < x.size(); ++t) {
        double expect = 0;
        for (float d : delays) expect += t >= std::size_t(d) ? x[t - std::size_t(d)] : 0.0f;
        ASSERT_NEAR(n.step(x[t]), expect / 3.0, 1e-7) << t;
    }
}

TEST(feedback_delay_network, householder_feedback_against_a_direct_computation) {
    constexpr int N = 4;
    const int delays[N] = {3, 5, 7, 11};
    const double g = 0.7, f = 0.6;
    feedback_delay_network n(N);
    n.set_rate(48000.0f);
    n.set_damping(3000.0);
    n.set_feedback(float(g));
    n.set_matrix_term(float(-2.0 * g / N));
    n.set_damping_mix(float(f));
    for (int i = 0; i < N; ++i) n.set_delay(i, float(delays[i]));
    const double c = n.damper(0).coefficient();

    // Line i holds what was fed d_i samples ago: g (o - (2/N) S 1) + x.
    std::vector<std::vector<double>> fed(N);
    double state[N] = {};
    for (int t = 0; t < 120; ++t) {
        const double x = t == 0 ? 1.0 : t == 1 ? -0.5 : 0.0;
        double o[N], s = 0;
        for (int i = 0; i < N; ++i) {
            const double tap = t >= delays[i] ? fed[i][std::size_t(t - delays[i])] : 0.0;
            state[i] += (tap - state[i]) * c;
            o[i] = state[i] * f + tap * (1 - f);
            s += o[i];
        }
        for (int i = 0; i < N; ++i) fed[i].push_back(float(g * (o[i] - 2.0 / N * s) + x));
        ASSERT_NEAR(n.step(x), s / N, 1e-6) << t;
    }
}

TEST(tap_delay_line, the_audio_threads_setter_never_grows_and_every_tap_reads) {
    tap_delay_line line(8.0f); // L = 1031
    const int32_t L = line.length();
    struct row {
        float delay;
        float kept; // the tap's delay afterwards
    };
    const row rows[] = {{5.0f, 5.0f}, {float(L), float(L)}, {float(L) + 0.5f, float(L)}, {1e9f, float(L)}, {NAN, 0.0f}};
    for (const row& r : rows) {
        line.set_tap_delay_within(7, r.delay);
        EXPECT_EQ(line.tap_delay(7), r.kept) << r.delay;
        EXPECT_EQ(line.length(), L) << r.delay;
    }
    line.set_tap_delay_within(32, 3.0f); // no such tap
    // Taps other than 0 read their own delays.
    for (int32_t i = 1; i <= 20; ++i) line.write(float(i));
    line.set_tap_delay_within(5, 4.0f);
    line.set_tap_delay_within(31, 20.0f);
    EXPECT_EQ(line.read_tap(5), 17.0f);
    EXPECT_EQ(line.read_tap(31), 1.0f);
    EXPECT_EQ(line.read_position(5), 16.0f);
}
