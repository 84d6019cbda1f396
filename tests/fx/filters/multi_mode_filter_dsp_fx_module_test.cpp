#include "fx/filters/multi_mode_filter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filter_test_support.h"

using namespace dsp::sampler;
namespace svf = dsp::oversampled_svf;
using fx_test::bytes;

namespace {
std::unique_ptr<multi_mode_filter_dsp_fx_module> multi_mode(int32_t slope, float lp, float bp, float hp,
                                                            float hz = 1800, float res = 30) {
    return std::make_unique<multi_mode_filter_dsp_fx_module>(" 1", 1, fx_open, slope, hz, res, lp, bp, hp);
}
} // namespace

// The volumes weight the taps of every stage: each row against the filter core with those
// weights and stage count.
TEST(multi_mode_filter_dsp_fx_module, volumes_weight_the_taps_at_every_stage) {
    struct row {
        int32_t slope;
        float lp, bp, hp;
        svf::weights w;
        int stages;
    };
    const row rows[] = {
        {0, 0, -120, -120, {1, 0, 0}, 1},       // plain 12 dB low-pass
        {0, -120, 0, -120, {0, 1, 0}, 1},       // band-pass
        {1, 0, -120, 0, {1, 0, 1}, 2},          // low plus high
        {2, -6, -120, -120, {0.5f, 0, 0}, 3},   // three stages, scaled by 0.125 in all
        {7, -120, -120, 0, {0, 0, 1}, 3},       // a stored slope of 7 runs three stages
    };
    const float f = svf::frequency_coefficient(svf_dsp_fx_module::frequency_control(1800), 4 * 44100.0);
    const float q = svf::damping(0.3f);
    const std::vector<float> input = filter_test::sine(300, 1200, 44100);
    for (const row& r : rows) {
        auto m = multi_mode(r.slope, r.lp, r.bp, r.hp);
        m->set_channel_info(audio_channel_info(0));
        render_buffers ctx(100);
        std::vector<std::vector<float>> x = {input};
        filter_test::run(*m, x, 100, ctx);
        svf::stage s[3] = {};
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(x[0][i], svf::process_sample(input[i], f, q, r.w, s, r.stages), 1e-6) << r.slope << " " << i;
    }
    // The -6 dB row is the unit three-stage low-pass times 0.125.
    auto half = multi_mode(2, -6, -120, -120), unit = multi_mode(2, 0, -120, -120);
    render_buffers ctx(100);
    std::vector<std::vector<float>> a(2, input), b(2, input);
    filter_test::run(*half, a, 100, ctx);
    filter_test::run(*unit, b, 100, ctx);
    for (std::size_t i = 0; i < input.size(); ++i) EXPECT_NEAR(a[0][i], 0.125f * b[0][i], 1e-6);
}

TEST(multi_mode_filter_dsp_fx_module, parameters) {
    auto m = multi_mode(0, 0, -120, -120);
    m->set_parameter(2, 0.0f);
    EXPECT_EQ(m->get_lp_volume().get_db(), -120.0f);
    EXPECT_EQ(m->get_lp_volume().get_gain(), 0.0f);
    EXPECT_EQ(m->get_parameter(2), 0.0f);
    m->set_parameter(3, 0.95f);
    EXPECT_FLOAT_EQ(m->get_bp_volume().get_db(), -6.0f);
    m->set_parameter(5, 0.3f);
    EXPECT_EQ(m->get_slope(), 1);
    EXPECT_EQ(m->get_parameter(5), 0.5f);
    EXPECT_EQ(m->get_parameter(6), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(4), "hp volume");
    EXPECT_STREQ(m->get_parameter_short_name(3), "bp vol.");
    EXPECT_EQ(m->get_modulation_target(0), 43);
    EXPECT_EQ(m->get_modulation_target(1), 44);
}

TEST(multi_mode_filter_dsp_fx_module, a_new_volume_glides_in) {
    // With one stage the state does not depend on the weights: the gliding module's output is
    // the full one's times the gain of the frame, 0 to 1 over the 100-frame ramp.
    auto glide = multi_mode(0, -120, -120, -120), full = multi_mode(0, 0, -120, -120);
    for (auto* m : {glide.get(), full.get()}) m->set_sample_rate(1000);
    glide->set_parameter(2, 1.0f);
    render_buffers ctx(50);
    std::vector<std::vector<float>> a(2, filter_test::sine(100, 100, 1000)), b = a;
    filter_test::run(*glide, a, 50, ctx);
    filter_test::run(*full, b, 50, ctx);
    for (uint32_t i : {10u, 30u, 49u, 60u, 99u})
        EXPECT_NEAR(a[0][i], b[0][i] * float(i) / 100.0f, 1e-6) << i;
}

TEST(multi_mode_filter_dsp_fx_module, chunk_round_trip) {
    auto m = multi_mode(1, -3.5f, -60, -120, 2500, 12.5f);
    const bytes b = filter_test::expect_round_trip(*m, 176);
    EXPECT_EQ(fx_test::word_at(b, 12), 9u);
    EXPECT_EQ(filter_test::float_word(b, 96), 2500.0f);
    EXPECT_EQ(fx_test::word_at(b, 100), 1u);
    EXPECT_EQ(filter_test::float_word(b, 104), 12.5f);
    EXPECT_EQ(filter_test::float_word(b, 108), -3.5f);
    EXPECT_EQ(filter_test::float_word(b, 112), -60.0f);
    EXPECT_EQ(filter_test::float_word(b, 116), -120.0f);
}
