// The sample delay: mono as its centre delay, stereo as left and right, other layouts untouched,
// note values with off, and link.
#include <gtest/gtest.h>

#include <array>

#include "delay_test_support.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"

using namespace dsp::sampler;
using namespace delay_test;
using dynamics_test::delayed;
using dynamics_test::noise;

namespace {
std::unique_ptr<sample_delay_dsp_fx_module> with_times(uint32_t options, std::array<int32_t, 9> notes = {}) {
    std::array<int32_t, 10> ints{};
    ints[0] = int32_t(options);
    for (std::size_t k = 0; k < 9; ++k) ints[k + 1] = notes[k];
    const std::array<float, 9> ms{3, 5, 7, 11, 13, 17, 19, 23, 29};
    return std::make_unique<sample_delay_dsp_fx_module>("", 0, 0, ints, ms, nullptr);
}
} // namespace

TEST(sample_delay_effect, mono_runs_the_centre_delay_stereo_left_and_right_surround_nothing) {
    struct row {
        int32_t layout;
        std::size_t channels;
        std::vector<std::size_t> delays; // per channel; 0 for unchanged
    };
    const int32_t five_one = layout_named("5.1 Music - L R C LFE Ls Rs");
    ASSERT_GE(five_one, 2);
    const row rows[] = {{0, 1, {7}}, {1, 2, {3, 5}}, {five_one, 6, {0, 0, 0, 0, 0, 0}}, {2, 1, {0}}};
    for (const row& r : rows) {
        auto m = with_times(0);
        prepare(*m, 1000, r.layout);
        std::vector<samples> x(r.channels, noise(200, 0.5, 5));
        run(*m, x, 64);
        const samples in = noise(200, 0.5, 5);
        for (std::size_t c = 0; c < r.channels; ++c)
            EXPECT_EQ(x[c], delayed(in, r.delays[c])) << r.layout << " " << c;
    }
}

TEST(sample_delay_effect, note_values_with_off_and_link) {
    // Note value v is the menu's item: 1 "1 / 64" .. 39 "32"; 18 is a beat (index 15), 0 is off.
    auto m = with_times(sample_delay_dsp_fx_module::option_sync, {18, 0, 18, 0, 0, 0, 0, 0, 0});
    prepare(*m, 44100, 1);
    EXPECT_EQ(m->wanted_delay(0), 22050u);
    EXPECT_EQ(m->wanted_delay(1), 0u);
    std::vector<samples> x(2, noise(300, 0.5, 1));
    const std::vector<samples> before = x;
    run(*m, x, 100);
    EXPECT_EQ(x[1], before[1]); // off: no delay

    m->set_parameter(11, 0.5f);
    EXPECT_EQ(m->get_note(1), 20);
    EXPECT_EQ(m->get_note(0), 18);
    EXPECT_FLOAT_EQ(m->get_parameter(11), 20.0f / 39.0f);
    m->set_options(sample_delay_dsp_fx_module::option_link | sample_delay_dsp_fx_module::option_sync);
    m->set_parameter(14, 1.0f);
    m->set_parameter(4, 0.5f);
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(m->get_note(k), 39) << k;
        EXPECT_FLOAT_EQ(m->get_time(k), 2500.0f) << k;
    }
    EXPECT_STREQ(m->get_parameter_name(8), "delay lfe");
    EXPECT_STREQ(m->get_parameter_name(18), "delay lfe");
    EXPECT_STREQ(m->get_parameter_name(9), "sync");

    // Stored values out of range come in clamped.
    std::array<int32_t, 10> ints{0, 77, -3, 0, 0, 0, 0, 0, 0, 0};
    std::array<float, 9> ms{-5, 99999, 0, 0, 0, 0, 0, 0, 0};
    sample_delay_dsp_fx_module wild("", 0, 0, ints, ms, nullptr);
    EXPECT_EQ(wild.get_note(0), 39);
    EXPECT_EQ(wild.get_note(1), 0);
    EXPECT_FLOAT_EQ(wild.get_time(0), 0.0f);
    EXPECT_FLOAT_EQ(wild.get_time(1), 5000.0f);
}
