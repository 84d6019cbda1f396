#include "fx/modulation/auto_filter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;

namespace {

TEST(auto_filter_effect, the_insert_menu_module_and_its_held_ranges) {
    auto m = auto_filter_dsp_fx_module::create_default();
    EXPECT_EQ(m->get_instance_name(), "auto filter");
    EXPECT_EQ(m->get_flags(), uint32_t(fx_open));
    EXPECT_EQ(m->get_parameter_count(), 7);
    EXPECT_NEAR(m->get_parameter(0), 0.04523f, 1e-5f); // 1000 Hz
    for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(m->get_parameter(i), 0.0f) << i;
    EXPECT_EQ(m->get_parameter(6), 1.0f); // note 0, the longest, is the last place
    EXPECT_STREQ(m->get_parameter_name(3), "speed");
    EXPECT_STREQ(m->get_parameter_name(6), "speed");
    // A host's list tells the two speeds apart by their short names.
    EXPECT_STREQ(m->get_parameter_short_name(0), "freq.");
    EXPECT_STREQ(m->get_parameter_short_name(3), "speed");
    EXPECT_STREQ(m->get_parameter_short_name(6), "note");
    EXPECT_STREQ(m->get_parameter_short_name(7), "");
    EXPECT_FALSE(m->is_modulation_target(0));

    // The constructor holds the values to their ranges and keeps the rest as given.
    auto_filter_dsp_fx_module wide("", 0, 0, 9, 77, 5.0f, 300.0f, -4.0f, 99.0f, 6);
    EXPECT_EQ(wide.frequency().get(), 100.0f);
    EXPECT_EQ(wide.resonance().get(), 100.0f);
    EXPECT_EQ(wide.depth().get(), 0.0f);
    EXPECT_EQ(wide.speed().get(), 10.0f);
    EXPECT_EQ(wide.get_slope(), 9);
    EXPECT_EQ(wide.get_sync_note(), 77);
    EXPECT_EQ(wide.get_sync_flags(), 6u);
    // A slope or note past its table reads as the nearest end.
    EXPECT_EQ(wide.get_parameter(5), 1.0f);
    EXPECT_EQ(wide.get_parameter(6), 34.0f / 38.0f); // index 38 is at place 34
}

TEST(auto_filter_effect, parameters_set_and_read_back) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        int32_t index;
        float value;
        float read;                                     // get_parameter afterwards
        float (*setting)(auto_filter_dsp_fx_module&);   // the stored setting
        float expected;
    };
    auto hz = [](auto_filter_dsp_fx_module& m) { return m.frequency().get(); };
    auto res = [](auto_filter_dsp_fx_module& m) { return m.resonance().get(); };
    auto speed = [](auto_filter_dsp_fx_module& m) { return m.speed().get(); };
    auto sync = [](auto_filter_dsp_fx_module& m) { return float(m.get_sync_flags()); };
    auto slope = [](auto_filter_dsp_fx_module& m) { return float(m.get_slope()); };
    auto note = [](auto_filter_dsp_fx_module& m) { return float(m.get_sync_note()); };
    const row rows[] = {
        {0, 1.0f, 1.0f, hz, 20000.0f},
        {0, 0.5f, 0.5f, hz, 10050.0f},
        {0, -3.0f, 0.0f, hz, 100.0f},
        {0, nan, 0.0f, hz, 100.0f},
        {1, 0.12345f, 0.123f, res, 12.3f},
        {3, 0.5f, 0.5f, speed, 5.0f},
        {3, 0.12345f, 0.123f, speed, 1.23f},
        {4, 1.0f, 1.0f, sync, 1.0f},
        {4, 0.99f, 0.0f, sync, 0.0f},   // only exactly 1.0 sets it
        {5, 0.3f, 0.5f, slope, 1.0f},   // place round(0.6) = 1
        {5, 0.8f, 1.0f, slope, 2.0f},
        {5, 7.0f, 1.0f, slope, 2.0f},
        {6, 0.5f, 0.5f, note, 13.0f},   // place 19
        {6, 0.0f, 0.0f, note, 32.0f},
        {6, 2.0f, 1.0f, note, 0.0f},    // held to the last place
        {6, -1.0f, 0.0f, note, 32.0f},
    };
    for (const row& r : rows) {
        auto m = auto_filter_dsp_fx_module::create_default();
        m->set_sync_flags(r.index == 4 ? 1u : 0u); // so that clearing shows
        m->clear_changed();
        m->set_parameter(r.index, r.value);
        EXPECT_TRUE(m->is_changed()) << r.index << " " << r.value;
        EXPECT_NEAR(m->get_parameter(r.index), r.read, 1e-6f) << r.index << " " << r.value;
        EXPECT_FLOAT_EQ(r.setting(*m), r.expected) << r.index << " " << r.value;
    }
}

TEST(auto_filter_effect, the_chunk_words_sit_where_the_layout_puts_them) {
    auto_filter_dsp_fx_module m("auto filter", 3, fx_open, 1, 21, 2500.0f, 30.5f, 80.0f, 2.25f, 1);
    const fx_test::bytes b = fx_test::saved(m);
    ASSERT_EQ(b.size(), 176u);
    EXPECT_EQ(fx_test::word_at(b, 96), std::bit_cast<uint32_t>(2500.0f));
    EXPECT_EQ(fx_test::word_at(b, 100), 1u);
    EXPECT_EQ(fx_test::word_at(b, 104), std::bit_cast<uint32_t>(30.5f));
    EXPECT_EQ(fx_test::word_at(b, 108), std::bit_cast<uint32_t>(80.0f));
    EXPECT_EQ(fx_test::word_at(b, 112), std::bit_cast<uint32_t>(2.25f));
    EXPECT_EQ(fx_test::word_at(b, 116), 21u);
    EXPECT_EQ(fx_test::word_at(b, 120), 1u);
    for (std::size_t at = 124; at < 160; at += 4) EXPECT_EQ(fx_test::word_at(b, at), 0u) << at;
}

} // namespace
