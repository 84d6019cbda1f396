#include "fx/utility/saro_volume_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cstring>

#include "utility_test_support.h"

using namespace dsp::sampler;
using utility_test::channels;

namespace {

TEST(saro_volume_effect, zero_db_leaves_the_block_untouched) {
    saro_volume_dsp_fx_module m("filter gain", -8, 10, 0.0f);
    channels x = utility_test::noise(2, 700);
    const channels before = x;
    utility_test::run(m, x, 100);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(std::memcmp(x[c].data(), before[c].data(), 700 * sizeof(float)), 0);
}

TEST(saro_volume_effect, control_values_step_a_tenth_of_a_db_over_plus_minus_twelve) {
    struct row {
        float control;
        float db;
        float gain;
    };
    const row rows[] = {{0.0f, -12.0f, 0.25f}, {0.5f, 0.0f, 1.0f}, {1.0f, 12.0f, 4.0f}, {0.75f, 6.0f, 2.0f}, {3.0f, 12.0f, 4.0f}};
    for (const row& r : rows) {
        saro_volume_dsp_fx_module m("filter gain", -8, 10, 0.0f);
        m.set_parameter(0, r.control);
        EXPECT_EQ(m.get_volume().get_db(), r.db) << r.control;
        EXPECT_FLOAT_EQ(m.get_volume().get_gain(), r.gain) << r.control;
        EXPECT_FLOAT_EQ(m.get_parameter(0), (r.db + 12.0f) / 24.0f);
    }
    saro_volume_dsp_fx_module m("filter gain", -8, 10, 30.0f);
    EXPECT_EQ(m.get_volume().get_db(), 12.0f) << "the constructor clamps";
    EXPECT_EQ(m.get_parameter(1), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(0), "volume");
    EXPECT_FALSE(m.is_modulation_target(-1));
}

TEST(saro_volume_effect, a_jump_to_plus_twelve_db_ramps_linearly_over_a_tenth_of_a_second) {
    saro_volume_dsp_fx_module m("filter gain", -8, 10, 0.0f);
    m.set_sample_rate(44100.0f);
    m.set_parameter(0, 1.0f);
    channels x = utility_test::constant(1, 5000, 1.0f);
    m.set_channel_info(audio_channel_info(0));
    utility_test::run(m, x, 126);
    for (std::size_t i = 0; i < 4410; i += 49) EXPECT_NEAR(x[0][i], 1.0f + 3.0f * float(i) / 4410.0f, 1e-4f) << i;
    for (std::size_t i = 4410; i < 5000; ++i) ASSERT_EQ(x[0][i], 4.0f) << i;
}

} // namespace
