// The Bass Distortion: derived values, the pre-shelf pair, the dry path, the bias, and
// blocks longer than the scratch channels.
#include <gtest/gtest.h>

#include <cmath>

#include "amp_test_support.h"

using namespace dsp::sampler;

namespace {
using bass = grovik_bass_distortion_dsp_fx_module;
}

TEST(grovik_bass_distortion, derived_values) {
    struct row {
        float drive, pre;
        float gain, k, s, wet, f_low, f_high, shelf_db;
    };
    const row rows[] = {
        {0, 0, 2, 0, 0, 2, 10000, 10000, -6},
        {100, 100, 102, 1, 1, 2 / 2.4f, 3333.33f, 2500, 20},
        {50, 50, 52, 0.875f, 0.935414f, 0.865959f, 3483.31f, 2627.26f, 0},
        {25, 75, 27, 0.7f, 0.836660f, 0.921097f, 3740.67f, 2849.02f, 10},
    };
    for (const row& r : rows) {
        const bass::derived v = bass::derive(r.drive, 100, 80, r.pre, 50);
        EXPECT_NEAR(v.gain, r.gain, 1e-4) << r.drive;
        EXPECT_NEAR(v.k, r.k, 1e-5) << r.drive;
        EXPECT_NEAR(v.s, r.s, 1e-5) << r.drive;
        EXPECT_NEAR(v.wet, r.wet, 1e-5) << r.drive;
        EXPECT_NEAR(v.f_low, r.f_low, 0.01) << r.drive;
        EXPECT_NEAR(v.f_high, r.f_high, 0.01) << r.drive;
        EXPECT_NEAR(v.shelf_db, r.shelf_db, 1e-4) << r.pre;
        EXPECT_NEAR(v.out, 0.6f, 1e-6);
    }
}

TEST(grovik_bass_distortion, pre_shelves_move_above_one_half) {
    struct row {
        float pre;
        double low_f, high_f, gain;
    };
    const row rows[] = {{50, 250, 500, 0}, {50.1f, 1000, 1000, 0.04}, {0, 250, 500, -6}, {100, 1000, 1000, 20}};
    for (const row& r : rows) {
        bass m("", 0, 0, 30, 100, 50, r.pre, 50);
        amp_test::prepare(m, 44100, 1);
        render_buffers ctx(64);
        std::vector<std::vector<float>> x = {amp_test::noise(64, 0.1f)};
        filter_test::run(m, x, 64, ctx);
        for (int32_t ch : {0, 8}) { // every record, not only the layout's channels
            EXPECT_EQ(m.get_shelf(ch, 0).kind(), amp_biquad::low_shelf);
            EXPECT_EQ(m.get_shelf(ch, 0).frequency(), r.low_f) << r.pre;
            EXPECT_EQ(m.get_shelf(ch, 1).frequency(), r.high_f) << r.pre;
            EXPECT_NEAR(m.get_shelf(ch, 0).gain(), -r.gain, 1e-4) << r.pre;
            EXPECT_NEAR(m.get_shelf(ch, 1).gain(), r.gain, 1e-4) << r.pre;
            EXPECT_EQ(m.get_shelf(ch, 1).q(), 0.5);
        }
    }
    // A copy sets its shelves from its own pre at the next block.
    bass a("", 0, 0, 30, 100, 50, 90, 50), b("", 0, 0, 30, 100, 50, 10, 50);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x = {amp_test::noise(64, 0.1f)};
    amp_test::prepare(a, 44100, 1);
    amp_test::prepare(b, 44100, 1);
    filter_test::run(a, x, 64, ctx);
    filter_test::run(b, x, 64, ctx);
    b = a;
    filter_test::run(b, x, 64, ctx);
    EXPECT_EQ(b.get_shelf(0, 0).frequency(), 1000.0);
    EXPECT_NEAR(b.get_shelf(0, 1).gain(), 16.0, 1e-4);
}

TEST(grovik_bass_distortion, mix_zero_is_the_dry_input_one_sample_late) {
    // Dry times 0.75 lv through the output clipper and the 20 Hz high-pass, with the ramp at
    // its value after each block's second pass.
    bass m("", 0, 0, 80, 0, 80, 70, 50);
    amp_test::prepare(m, 44100, 1);
    const std::vector<float> in = amp_test::noise(4096, 2.0f);
    std::vector<std::vector<float>> x = {in};
    render_buffers ctx(64);
    filter_test::run(m, x, 64, ctx);

    amp_one_pole dc;
    dc.set(20, 44100);
    double previous = 0;
    const double out = 0.75f * 0.8f;
    for (std::size_t b = 0; b < in.size() / 64; ++b) {
        const double r = std::min(double((b + 1) * 64), 2000.0) / 2000.0;
        for (std::size_t i = b * 64; i < (b + 1) * 64; ++i) {
            const double y = amp::clip(out * previous);
            previous = in[i];
            ASSERT_NEAR(x[0][i], r * r * dc.high_pass(y), 1e-6) << i;
        }
    }
}

TEST(grovik_bass_distortion, bias_reaches_its_limit_after_33333_core_steps) {
    bass m("", 0, 0, 50, 100, 50, 70, 50);
    amp_test::prepare(m, 44100, 1); // four core steps per sample
    render_buffers ctx(64);
    EXPECT_EQ(m.get_bias(0), 1e-10f);
    std::vector<std::vector<float>> x = {std::vector<float>(8300, 0.0f)};
    filter_test::run(m, x, 100, ctx);
    EXPECT_LT(m.get_bias(0), 0.1f);
    EXPECT_GT(m.get_bias(0), 0.099f);
    x[0].assign(70, 0.0f);
    filter_test::run(m, x, 70, ctx);
    EXPECT_EQ(m.get_bias(0), 0.1f);
    EXPECT_EQ(m.get_bias(1), 1e-10f) << "each channel has its own";
    m.reset();
    EXPECT_EQ(m.get_bias(0), 1e-10f);
}

TEST(grovik_bass_distortion, blocks_longer_than_the_scratch_run_in_pieces) {
    // The same states whatever the pieces; the output differs only while the ramp, read once
    // per piece in the last pass, is still rising (the first 2000 samples).
    auto render = [](uint64_t scratch_frames) {
        bass m("", 0, 0, 60, 70, 50, 70, 50);
        amp_test::prepare(m, 48000, 1);
        render_buffers ctx(scratch_frames);
        std::vector<std::vector<float>> x = {amp_test::noise(4000, 0.7f)};
        filter_test::run(m, x, 500, ctx);
        return std::vector<float>(x[0].begin() + 2000, x[0].end());
    };
    const std::vector<float> whole = render(512);
    EXPECT_EQ(render(64), whole);
    EXPECT_EQ(render(7), whole);
    EXPECT_GT(filter_test::rms(whole), 0.01);
}
