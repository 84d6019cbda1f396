#include "fx/filters/voice_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filter_test_support.h"
#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"

using namespace dsp::sampler;
namespace svf = dsp::oversampled_svf;
using dsp::modifier::line_modifier;
using dsp::modifier::status_constant;
using dsp::modifier::status_dynamic;

namespace {

constexpr double rate = 44100.0;
constexpr uint32_t frames = 128;

// Two source channels, two destinations prefilled with 1.
struct voice_fixture : ::testing::Test {
    render_buffers ctx{frames};
    std::vector<float> left = filter_test::sine(frames, 700, rate);
    std::vector<float> right = filter_test::sine(frames, 5000, rate, 0.3f);
    const float* source[2] = {left.data(), right.data()};

    std::vector<std::vector<float>> render(voice_filter& f, const std::vector<float>& gains = {1.0f, 1.0f}) {
        std::vector<std::vector<float>> out(2, std::vector<float>(frames, 1.0f));
        float* dest[2] = {out[0].data(), out[1].data()};
        f.process_adding_constant_gain(dest, source, frames, 2, ctx, gains.data());
        return out;
    }
};

} // namespace

TEST_F(voice_fixture, adds_the_filtered_source_scaled_by_its_gain) {
    voice_filter f(4, 0.4, 0.6, rate); // two high-pass stages
    const std::vector<std::vector<float>> out = render(f, {0.5f, 2.0f});
    const float q = svf::damping(0.6f);
    const float c = svf::frequency_coefficient(0.4f, 4 * rate);
    svf::stage ref[2][2] = {};
    for (uint32_t i = 0; i < frames; ++i) {
        EXPECT_FLOAT_EQ(out[0][i], 1.0f + 0.5f * svf::process_sample(left[i], c, q, {0, 0, 1}, ref[0], 2)) << i;
        EXPECT_FLOAT_EQ(out[1][i], 1.0f + 2.0f * svf::process_sample(right[i], c, q, {0, 0, 1}, ref[1], 2)) << i;
    }
    EXPECT_EQ(left, filter_test::sine(frames, 700, rate)); // the source is only read
}

TEST_F(voice_fixture, filter_types_choose_taps_and_at_most_three_stages) {
    voice_filter six(6, 0.5, 0.2, rate), twelve(12, 0.5, 0.2, rate), seventeen(17, 0.5, 0.2, rate),
        eight(8, 0.5, 0.2, rate);
    EXPECT_EQ(render(six), render(twelve)); // both three low-pass stages
    EXPECT_EQ(render(seventeen), render(eight));
    EXPECT_NE(render(six), render(eight));
    const std::vector<std::vector<float>> untouched(2, std::vector<float>(frames, 1.0f));
    for (int32_t type : {18, 19, 20, -1}) {
        voice_filter silent(type, 0.5, 0.2, rate);
        EXPECT_EQ(render(silent), untouched) << type;
    }
}

TEST_F(voice_fixture, gain_curves_scale_per_frame_and_may_be_shared) {
    std::vector<float> curve(frames);
    for (uint32_t i = 0; i < frames; ++i) curve[i] = float(i) / frames;
    voice_filter shared(0, 0.6, 0.0, rate), constant(0, 0.6, 0.0, rate);
    std::vector<std::vector<float>> out(2, std::vector<float>(frames, 0.0f));
    float* dest[2] = {out[0].data(), out[1].data()};
    const float* gains[2] = {curve.data(), curve.data()};
    shared.process_adding(dest, source, frames, 2, ctx, gains);
    const std::vector<std::vector<float>> unit = render(constant);
    for (int ch = 0; ch < 2; ++ch)
        for (uint32_t i = 0; i < frames; ++i) EXPECT_NEAR(out[ch][i], (unit[ch][i] - 1.0f) * curve[i], 1e-6);
}

TEST_F(voice_fixture, modulators_move_cutoff_and_resonance) {
    // Constant modulators fold into the base value; a dynamic one holding the same values
    // gives the same coefficients per frame.
    voice_filter plain(2, 0.7, 0.5, rate), folded(2, 0.3, 0.1, rate), curved(2, 0.3, 0.1, rate);
    folded.get_cutoff_modifiers().add(std::make_unique<line_modifier>(status_constant, 0.4f));
    folded.get_resonance_modifiers().add(std::make_unique<line_modifier>(status_constant, 0.4f));
    curved.get_cutoff_modifiers().add(std::make_unique<line_modifier>(status_dynamic, 0.4f));
    curved.get_resonance_modifiers().add(std::make_unique<line_modifier>(status_dynamic, 0.4f));
    const auto want = render(plain);
    const auto got_folded = render(folded);
    const auto got_curved = render(curved);
    for (int ch = 0; ch < 2; ++ch)
        for (uint32_t i = 0; i < frames; ++i) {
            EXPECT_NEAR(got_folded[ch][i], want[ch][i], 1e-5);
            EXPECT_NEAR(got_curved[ch][i], want[ch][i], 1e-5);
        }
    // A sweeping cutoff differs from the fixed one.
    voice_filter sweep(2, 0.3, 0.1, rate);
    sweep.get_cutoff_modifiers().add(std::make_unique<line_modifier>(status_dynamic, 0.0f, 0.01f));
    EXPECT_NE(render(sweep), render(folded));
}

TEST(voice_filter, note_events_reach_every_modulator) {
    line_modifier::record cutoff, resonance;
    voice_filter f(0, 0.5, 0.5, rate);
    f.get_cutoff_modifiers().add(std::make_unique<line_modifier>(status_constant, 0.0f, 0.0f, &cutoff));
    f.get_resonance_modifiers().add(std::make_unique<line_modifier>(status_constant, 0.0f, 0.0f, &resonance));
    f.next_note_on(60, 100, 12);
    f.note_off(33);
    for (const line_modifier::record* r : {&cutoff, &resonance}) {
        EXPECT_EQ(r->next_note_ons, 1);
        EXPECT_EQ(r->last_words[0], 60);
        EXPECT_EQ(r->last_words[2], 12);
        EXPECT_EQ(r->last_note_off, 33);
    }
}

TEST_F(voice_fixture, an_empty_block_only_flushes_tiny_state) {
    voice_filter f(0, 0.5, 0.5, rate);
    f.get_state(0)[0] = {5e-10f, 0.25f};
    std::vector<float> out(4, 1.0f);
    float* dest[1] = {out.data()};
    const float gain = 1.0f;
    f.process_adding_constant_gain(dest, source, 0, 1, ctx, &gain);
    EXPECT_EQ(out, std::vector<float>(4, 1.0f));
    EXPECT_EQ(f.get_state(0)[0].low, 0.0f);
    EXPECT_EQ(f.get_state(0)[0].band, 0.25f);
}

TEST_F(voice_fixture, channels_past_the_tenth_are_left_alone) {
    voice_filter f(0, 0.5, 0.5, rate);
    std::vector<std::vector<float>> out(12, std::vector<float>(frames, 1.0f));
    std::vector<float*> dest;
    std::vector<const float*> src;
    for (auto& o : out) {
        dest.push_back(o.data());
        src.push_back(left.data());
    }
    const std::vector<float> gains(12, 1.0f);
    f.process_adding_constant_gain(dest.data(), src.data(), frames, 12, ctx, gains.data());
    EXPECT_NE(out[9], std::vector<float>(frames, 1.0f));
    EXPECT_EQ(out[10], std::vector<float>(frames, 1.0f));
    EXPECT_EQ(out[11], std::vector<float>(frames, 1.0f));
}

// Channels of their own run side by side, neighbours fed one block run once: however the
// channels fall into these, each gets its own source filtered on its own state, block after
// block, and the second of two neighbours sharing a source keeps its state untouched.
TEST_F(voice_fixture, channels_are_filtered_on_their_own_state_however_they_group) {
    const std::vector<float> third = filter_test::sine(2 * frames, 300, rate, 0.7f);
    const std::vector<float> fourth = filter_test::sine(2 * frames, 9000, rate, 0.2f);
    const std::vector<float> first = filter_test::sine(2 * frames, 1200, rate);
    const std::vector<float> second = filter_test::sine(2 * frames, 60, rate, 0.9f);
    // Channels 1 and 2 share a source; 0, 3 and 4 have their own.
    const std::vector<const std::vector<float>*> feeds = {&first, &second, &second, &third, &fourth};
    const std::vector<float> gains = {0.5f, 1.0f, -2.0f, 0.25f, 3.0f};
    voice_filter f(3, 0.55, 0.7, rate); // two low-pass stages
    const float c = svf::frequency_coefficient(0.55f, 4 * rate), q = svf::damping(0.7f);
    svf::stage ref[5][2] = {};
    for (uint32_t at = 0; at < 2 * frames; at += frames) {
        std::vector<std::vector<float>> out(5, std::vector<float>(frames, 1.0f));
        std::vector<float*> dest;
        std::vector<const float*> src;
        for (uint32_t ch = 0; ch < 5; ++ch) {
            dest.push_back(out[ch].data());
            src.push_back(feeds[ch]->data() + at);
        }
        f.process_adding_constant_gain(dest.data(), src.data(), frames, 5, ctx, gains.data());
        for (uint32_t i = 0; i < frames; ++i) {
            float y[5];
            for (uint32_t ch : {0u, 1u, 3u, 4u}) y[ch] = svf::process_sample((*feeds[ch])[at + i], c, q, {1, 0, 0}, ref[ch], 2);
            y[2] = y[1];
            for (uint32_t ch = 0; ch < 5; ++ch)
                ASSERT_NEAR(out[ch][i], 1.0f + gains[ch] * y[ch], 1e-5) << "channel " << ch << " frame " << at + i;
        }
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(f.get_state(2)[s].low, 0.0f);
        EXPECT_EQ(f.get_state(2)[s].band, 0.0f);
        EXPECT_NEAR(f.get_state(4)[s].low, ref[4][s].low, 1e-5);
        EXPECT_NEAR(f.get_state(4)[s].band, ref[4][s].band, 1e-5);
    }
}
