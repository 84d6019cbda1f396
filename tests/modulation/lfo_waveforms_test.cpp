#include "modulation/lfo_waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dsp;

namespace {

lfo_phase at_phase(double phase, double increment = 0.0) {
    lfo_phase p;
    p.init(1.0, 1.0, phase);
    p.increment = increment;
    return p;
}

std::vector<float> render(int32_t waveform, lfo_phase& p, uint32_t n, float increment, float width = 0.5f,
                          float amplitude = 1.0f) {
    std::vector<float> out(n, 99.0f);
    render_waveform(waveform, p, out.data(), n, lfo_amplitude::constant(amplitude), lfo_input::constant(increment),
                    lfo_input::constant(width));
    return out;
}

} // namespace

TEST(lfo_waveforms, per_frame_shapes_against_their_formulas) {
    struct row {
        int32_t waveform;
        float increment;
        float width;
        std::vector<float> expected;
    } rows[] = {
        {waveform_triangle, 0.5f, 0.5f, {-1, 1, -1, 1}},
        {waveform_saw, 0.5f, 0.5f, {-1, 0, -1, 0}},
        {waveform_triangle, 0.125f, 0.5f, {-1, -0.5f, 0, 0.5f, 1, 0.5f, 0, -0.5f, -1}},
        {waveform_saw, 0.25f, 0.5f, {-1, -0.5f, 0, 0.5f, -1}},
        {waveform_square, 0.25f, 0.5f, {-1, -1, 1, 1, -1, -1, 1, 1}},
        {waveform_square, 0.25f, 0.75f, {-1, -1, -1, 1, -1, -1, -1, 1}},
        {waveform_square, 0.25f, 0.0f, {1, 1, 1, 1, 1}},
    };
    for (const row& r : rows) {
        lfo_phase p = at_phase(0.0);
        const auto out = render(r.waveform, p, uint32_t(r.expected.size()), r.increment, r.width, 2.0f);
        for (std::size_t k = 0; k < out.size(); ++k)
            EXPECT_FLOAT_EQ(out[k], 2.0f * r.expected[k]) << "waveform " << r.waveform << " frame " << k;
    }
}

TEST(lfo_waveforms, random_holds_one_level_per_cycle) {
    lfo_phase p = at_phase(0.0);
    const float first = float(p.random_value);
    const auto out = render(waveform_random, p, 12, 0.25f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[std::size_t(k)], first) << "the level drawn at init";
    EXPECT_NE(out[4], first);
    for (int k = 4; k < 8; ++k) EXPECT_EQ(out[std::size_t(k)], out[4]);
    EXPECT_NE(out[8], out[4]);
    for (float v : out) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(lfo_waveforms, a_phase_reaching_exactly_one_wraps_to_zero_low) {
    lfo_phase p = at_phase(0.5);
    render(waveform_square, p, 2, 0.25f, 0.1f);
    EXPECT_EQ(p.phase, 0.0);
    EXPECT_EQ(p.wrap_marker, -1.0);
}

TEST(lfo_waveforms, constant_increment_sine_is_exact_every_32_frames_and_straight_between) {
    const double inc = 0.013;
    lfo_phase p = at_phase(0.1);
    const auto out = render(waveform_sine, p, 40, float(inc), 0.5f, 0.5f);
    auto exact = [&](int k) { return 0.5 * std::sin(2 * M_PI * (0.1 + k * double(float(inc)))); };
    EXPECT_NEAR(out[0], exact(0), 1e-6);
    EXPECT_NEAR(out[32], exact(32), 1e-6);
    for (int k : {1, 16, 31})
        EXPECT_NEAR(out[std::size_t(k)], exact(0) + k * (exact(32) - exact(0)) / 32, 1e-6) << k;
    // The chunk that the 40 frames end in runs to the LFO's frame 64, not to the call's end.
    for (int k : {33, 36, 39}) EXPECT_NEAR(out[std::size_t(k)], exact(32) + (k - 32) * (exact(64) - exact(32)) / 32, 1e-6);
    EXPECT_NEAR(p.phase, 0.1 + 40 * double(float(inc)), 1e-12);

    // Rendered in pieces that cut its chunks anywhere, the sine is the same to the bit.
    for (const uint32_t piece : {1u, 5u, 31u, 33u}) {
        lfo_phase whole_phase = at_phase(0.1), cut_phase = at_phase(0.1);
        const auto whole = render(waveform_sine, whole_phase, 200, float(inc), 0.5f, 0.5f);
        std::vector<float> cut;
        while (cut.size() < 200) {
            const auto part = render(waveform_sine, cut_phase, std::min<uint32_t>(piece, uint32_t(200 - cut.size())),
                                     float(inc), 0.5f, 0.5f);
            cut.insert(cut.end(), part.begin(), part.end());
        }
        EXPECT_EQ(cut, whole) << "pieces of " << piece;
        EXPECT_EQ(cut_phase.phase, whole_phase.phase) << "pieces of " << piece;
    }

    // The panorama form adds an offset to the same curve.
    lfo_phase q = at_phase(0.1);
    std::vector<float> panned(40);
    render_sine(q, panned.data(), 40, 0.5f, float(inc), 0.25f);
    for (std::size_t k = 0; k < 40; ++k) EXPECT_NEAR(panned[k], out[k] + 0.25f, 1e-6) << k;
}

TEST(lfo_waveforms, per_frame_inputs) {
    // Per-frame increments give an exact sine; a per-frame amplitude already in the buffer is
    // multiplied; a per-frame width moves the pulse edge.
    const float incs[6] = {0.1f, 0.2f, 0.05f, 0.3f, 0.1f, 0.25f};
    lfo_phase p = at_phase(0.0);
    std::vector<float> out = {1, 2, 3, 4, 5, 6};
    render_sine(p, out.data(), 6, lfo_amplitude::in_buffer(), lfo_input::per_frame(incs));
    double ph = 0.0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(out[std::size_t(k)], (k + 1) * std::sin(2 * M_PI * ph), 1e-6) << k;
        ph += double(incs[k]);
    }

    const float widths[4] = {0.9f, 0.2f, 0.9f, 0.9f};
    lfo_phase q = at_phase(0.0);
    std::vector<float> pulse(4);
    render_square(q, pulse.data(), 4, lfo_amplitude::constant(1.0f), lfo_input::constant(0.25f),
                  lfo_input::per_frame(widths));
    EXPECT_EQ(pulse, (std::vector<float>{-1, 1, 1, 1})) << "once high the pulse stays high until the wrap";
}

TEST(lfo_waveforms, negative_increments_leave_the_range_and_renew_nothing) {
    lfo_phase p = at_phase(0.0);
    const float level = float(p.random_value);
    const auto saw = render(waveform_saw, p, 3, -0.25f);
    EXPECT_FLOAT_EQ(saw[2], -2.0f);
    EXPECT_DOUBLE_EQ(p.phase, -0.75);
    const auto random = render(waveform_random, p, 3, -0.25f);
    EXPECT_EQ(random[2], level);
}

TEST(lfo_waveforms, no_frames_no_change) {
    lfo_phase p = at_phase(0.3, 0.1);
    float out = 7.0f;
    for (int32_t w = waveform_sine; w <= waveform_random; ++w)
        render_waveform(w, p, &out, 0, lfo_amplitude::constant(1.0f), lfo_input::constant(0.1f),
                        lfo_input::constant(0.5f));
    EXPECT_EQ(out, 7.0f);
    EXPECT_EQ(p.phase, 0.3);
}
