// The reverb network: line lengths at several rates, the comb feedback law, the spread law,
// the comb impulse response and the output rows, and the clearing of values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fx/reverb/saro_reverb_network.h"

using dsp::sampler::saro_reverb_network;

namespace {

constexpr int k_bases[16] = {644, 690, 722, 736, 759, 782, 806, 828, 851, 912, 965, 971, 987, 1044, 1126, 1197};

// Runs n frames of a mono input (given twice) through the combs.
struct tails {
    std::vector<float> left, right;
};
tails run_combs(saro_reverb_network& net, const std::vector<float>& in, int32_t model, float size_ms) {
    tails t{std::vector<float>(in.size()), std::vector<float>(in.size())};
    const std::vector<float> zero(in.size(), 0.0f);
    net.run_combs(in.data(), zero.data(), uint32_t(in.size()), t.left.data(), t.right.data(), model, size_ms);
    return t;
}

} // namespace

TEST(saro_reverb_network, line_lengths_follow_the_rate) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        saro_reverb_network net;
        net.set_sample_rate(float(rate));
        for (int32_t k = 0; k < 16; ++k)
            EXPECT_EQ(net.comb_length(k), uint32_t(std::floor(rate / 44100.0 * k_bases[k] + 0.001)))
                << rate << " comb " << k;
        const double r = rate / 44100.0;
        // Row 0 unscaled, every other row with the 1.15 scale.
        EXPECT_EQ(net.allpass_length(0, 0), uint32_t(std::trunc(732.0 * r)));
        EXPECT_EQ(net.allpass_length(0, 1), uint32_t(std::trunc(323.0 * r)));
        EXPECT_EQ(net.allpass_length(0, 2), uint32_t(std::trunc(272.0 * r)));
        for (int32_t row = 1; row < 9; ++row) {
            EXPECT_EQ(net.allpass_length(row, 0), uint32_t(std::trunc(732.0 * r / 1.15))) << rate;
            EXPECT_EQ(net.allpass_length(row, 1), uint32_t(std::trunc(323.0 * 1.15 * r))) << rate;
            EXPECT_EQ(net.allpass_length(row, 2), uint32_t(std::trunc(272.0 * 1.15 * r))) << rate;
        }
    }
    // At 44100 the lengths are the bases themselves; a rate of 1 Hz still has lines of one frame.
    saro_reverb_network net;
    EXPECT_EQ(net.comb_length(15), 1197u);
    net.set_sample_rate(1.0f);
    EXPECT_EQ(net.comb_length(0), 1u);
    EXPECT_EQ(net.allpass_length(8, 0), 1u);
}

TEST(saro_reverb_network, lines_are_sized_for_rates_past_the_fixed_room) {
    // 8192 floats per line would have been passed above about 301 kHz.
    saro_reverb_network net;
    net.set_sample_rate(384000.0f);
    EXPECT_GT(net.comb_length(15), 8192u);
    std::size_t combs = 0;
    for (int32_t k = 0; k < 16; ++k) combs += net.comb_length(k);
    EXPECT_EQ(net.comb_memory_size(), combs);
    net.recalculate(0, 20000.0f);
    // A second of noise through every row: AddressSanitizer catches a write past a line.
    std::vector<float> x(4096), l(4096), r(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = float((i * 7919) % 200) / 100.0f - 1.0f;
    const float one = 1.0f;
    const saro_reverb_network::mix m{1.0f, 0.0f, 0.05f, 0.0f, &one, 0};
    for (int block = 0; block < 94; ++block) {
        net.run_combs(x.data(), x.data(), 4096, l.data(), r.data(), 3, 40000.0f);
        for (int32_t row = 0; row < 9; ++row) {
            std::vector<float> y = x;
            net.run_row(row, y.data(), row % 2 ? r.data() : l.data(), 4096, 30000, m);
        }
        ASSERT_TRUE(net.finish_block());
    }
}

TEST(saro_reverb_network, feedback_and_damping_laws) {
    const float sizes[] = {400.0f, 1100.0f, 4000.0f, 7500.0f, 40000.0f};
    for (float size : sizes) {
        EXPECT_FLOAT_EQ(saro_reverb_network::comb_feedback(size), float(std::exp(-186.5093925325177 / size))) << size;
        EXPECT_NEAR(saro_reverb_network::comb_feedback(size), std::pow(10.0, -81.0 / size), 1e-6) << size;
    }
    EXPECT_EQ(saro_reverb_network::damping_amount(7), std::ldexp(1.0f, -20));
    EXPECT_FLOAT_EQ(saro_reverb_network::damping_amount(0), float(std::exp2(-1.5)));
    // Stored models outside the table are taken at its ends.
    EXPECT_EQ(saro_reverb_network::clamp_model(-3), 0);
    EXPECT_EQ(saro_reverb_network::clamp_model(9), 8);
    EXPECT_EQ(saro_reverb_network::model(42).damping_db, -54.0f);
}

TEST(saro_reverb_network, spread_law) {
    struct row {
        float spread;
        float l, r;             // tails in
        float left, right;      // tails out
    };
    const float s2 = 0.7f * std::sqrt(2.0f);
    const row rows[] = {
        {100.0f, 1.0f, 0.0f, s2, 0.0f},       // each side only its own tail
        {100.0f, 0.0f, 1.0f, 0.0f, s2},
        {0.0f, 1.0f, 0.0f, 0.7f, 0.7f},       // 0.7 (left + right) on both
        {0.0f, 0.25f, 0.5f, 0.525f, 0.525f},
        {50.0f, 1.0f, 0.0f, 0.7f * std::sqrt(1.5f), 0.7f * std::sqrt(0.5f)},
    };
    for (const row& w : rows) {
        float l = w.l, r = w.r;
        saro_reverb_network::spread(&l, &r, 1, w.spread);
        EXPECT_NEAR(l, w.left, 1e-6f) << w.spread;
        EXPECT_NEAR(r, w.right, 1e-6f) << w.spread;
    }
}

TEST(saro_reverb_network, an_impulse_reaches_the_tails_at_the_line_lengths_and_decays_by_g_per_pass) {
    // Model 8 has no input low-pass and a damping amount of 2^-9, so a pass costs about g.
    saro_reverb_network net;
    net.recalculate(8, 20000.0f);
    std::vector<float> in(2600, 0.0f);
    in[0] = 2.0f; // the mono sum halves it to 1
    const tails t = run_combs(net, in, 8, 2000.0f);
    const auto& wl = saro_reverb_network::left_weights();
    const auto& wr = saro_reverb_network::right_weights();
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(t.left[std::size_t(k_bases[k])], wl[std::size_t(k)], 1e-5f) << k;
        EXPECT_NEAR(t.right[std::size_t(k_bases[k])], wr[std::size_t(k)], 1e-5f) << k;
    }
    // Nothing before the first line's length but the offsets.
    for (int i = 0; i < k_bases[0]; ++i) ASSERT_LT(std::fabs(t.left[std::size_t(i)]), 1e-15f) << i;
    // Comb 0 alone arrives at 1288: one more pass, scaled by g (less the slight damping).
    const float g = saro_reverb_network::comb_feedback(2000.0f);
    EXPECT_NEAR(t.left[1288] / wl[0], g, g * 0.01f);
    EXPECT_NEAR(t.left[1932] / wl[0], g * g, g * g * 0.02f);
}

TEST(saro_reverb_network, a_row_delays_by_the_pre_delay_and_mixes_dry_and_wet) {
    saro_reverb_network net;
    net.recalculate(0, 20000.0f);
    const float one = 1.0f;
    struct row {
        uint64_t pre_delay; // frames asked
        std::size_t first;  // first frame of reverb
    };
    const row rows[] = {{0, 0}, {100, 100}, {45000, 30000}};
    for (const row& w : rows) {
        net.clear();
        std::vector<float> tail(31000, 0.0f), x(31000, 0.0f);
        tail[0] = 1.0f;
        const saro_reverb_network::mix m{0.0f, 0.0f, 1.0f, 0.0f, &one, 0};
        net.run_row(0, x.data(), tail.data(), uint32_t(x.size()), w.pre_delay, m);
        std::size_t first = x.size();
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i]) > 1e-6f) {
                first = i;
                break;
            }
        EXPECT_EQ(first, w.first) << w.pre_delay;
    }
    // Wet 0, dry 1: the input plus the offset, unchanged.
    std::vector<float> tail(64, 0.5f), x(64);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(i) * 0.01f - 0.3f;
    const std::vector<float> before = x;
    const saro_reverb_network::mix dry_only{1.0f, 0.0f, 0.0f, 0.0f, &one, 0};
    net.run_row(1, x.data(), tail.data(), 64, 0, dry_only);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], before[i] + 1e-20f) << i;
}

TEST(saro_reverb_network, a_value_that_is_not_finite_clears_the_network) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float b : bad) {
        saro_reverb_network net;
        net.recalculate(2, 20000.0f);
        std::vector<float> in(512, 0.1f);
        in[17] = b;
        run_combs(net, in, 2, 40000.0f);
        EXPECT_FALSE(net.finish_block()) << b;
        // Silence in: the tails are silent (but for the offsets) rather than ringing NaN.
        const tails t = run_combs(net, std::vector<float>(4096, 0.0f), 2, 40000.0f);
        for (std::size_t i = 0; i < t.left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(t.left[i])) << i;
            ASSERT_LT(std::fabs(t.left[i]), 1e-12f) << i;
        }
        EXPECT_TRUE(net.finish_block());
    }
}
