#include "fx/core/dsp_fx_module.h"

#include <gtest/gtest.h>

#include "test_fx_modules.h"

using namespace dsp::sampler;
using fx_test::gain_module;
using fx_test::module_log;
using fx_test::table_module;

TEST(dsp_fx_module, construction_defaults) {
    gain_module m;
    EXPECT_EQ(m.get_instance_name(), "");
    EXPECT_EQ(m.get_id(), 0);
    EXPECT_EQ(m.get_flags(), uint32_t(fx_open));
    EXPECT_EQ(m.get_sample_rate(), 44100.0f);
    EXPECT_EQ(m.get_preset_url(), "");
    EXPECT_TRUE(m.is_changed());
    EXPECT_EQ(m.get_channel_info().get_layout_id(), 1);
    EXPECT_EQ(m.get_channel_info().get_channel_count(), 2);
    m.set_instance_name(" 1");
    EXPECT_EQ(m.get_display_name(), "x filter 1");
}

TEST(dsp_fx_module, leaving_bypass_resets_entering_does_not) {
    module_log log;
    gain_module m(1, 0.0f, &log);
    m.set_bypass(true);
    EXPECT_TRUE(m.is_bypassed());
    EXPECT_EQ(log.resets, 0);
    m.set_bypass(false);
    EXPECT_FALSE(m.is_bypassed());
    EXPECT_EQ(log.resets, 1);
    EXPECT_EQ(m.get_flags(), uint32_t(fx_open)); // the other bits stay
}

TEST(dsp_fx_module, bypass_value_switches_at_one_half) {
    struct row {
        float value;
        bool bypassed;
    };
    gain_module m;
    for (const row& r : {row{0.5f, true}, row{0.49f, false}, row{1.0f, true}, row{0.0f, false}}) {
        m.clear_changed();
        m.set_bypass_value(r.value);
        EXPECT_EQ(m.is_bypassed(), r.bypassed) << r.value;
        EXPECT_TRUE(m.is_changed());
    }
}

TEST(dsp_fx_module, flags_word_bits) {
    gain_module m;
    m.set_flags(0xF0);
    m.set_flag(fx_selected, true);
    m.set_flag(fx_kept, true);
    EXPECT_TRUE(m.is_selected());
    EXPECT_TRUE(m.is_kept());
    EXPECT_EQ(m.get_flags(), 0xFCu);
    m.set_flag(fx_selected, false);
    EXPECT_EQ(m.get_flags(), 0xF8u); // unknown bits are kept as they are
}

TEST(dsp_fx_module, channel_info_sets_changed) {
    gain_module m;
    m.clear_changed();
    m.set_channel_info(audio_channel_info(17));
    EXPECT_TRUE(m.is_changed());
    EXPECT_EQ(m.get_channel_info().get_channel_count(), 6);
}

TEST(dsp_fx_module, copy_identity_keeps_the_preset_url) {
    gain_module a, b;
    a.set_instance_name(" 4");
    a.set_id(9);
    a.set_flags(fx_bypassed | fx_selected);
    a.set_sample_rate(96000);
    a.set_channel_info(audio_channel_info(0));
    a.clear_changed();
    b.set_preset_url("vfs://presets/b");
    b.copy_identity(a);
    EXPECT_EQ(b.get_instance_name(), " 4");
    EXPECT_EQ(b.get_id(), 9);
    EXPECT_EQ(b.get_flags(), uint32_t(fx_bypassed | fx_selected));
    EXPECT_EQ(b.get_sample_rate(), 96000.0f);
    EXPECT_FALSE(b.is_changed());
    EXPECT_EQ(b.get_channel_info().get_layout_id(), 0);
    EXPECT_EQ(b.get_preset_url(), "vfs://presets/b");
}

TEST(dsp_fx_module_ex, parameters_come_from_the_table) {
    table_module m;
    EXPECT_EQ(m.get_parameter_count(), 2);
    EXPECT_FLOAT_EQ(m.get_parameter(0), 0.5f);
    EXPECT_EQ(m.get_parameter(-1), -1.0f);
    EXPECT_EQ(m.get_parameter(2), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(1), "channel");
    EXPECT_STREQ(m.get_parameter_name(2), "");
    EXPECT_STREQ(m.get_parameter_name(-1), "");

    m.clear_changed();
    m.set_parameter(1, 1.0f);
    EXPECT_EQ(m.channel_.get(), 2);
    EXPECT_TRUE(m.is_changed());
    m.clear_changed();
    m.set_parameter(5, 1.0f); // outside: only the changed flag
    EXPECT_TRUE(m.is_changed());
    EXPECT_EQ(m.channel_.get(), 2);
}

TEST(dsp_fx_module_ex, a_copy_serves_its_own_values) {
    table_module a;
    a.set_parameter(0, 1.0f);
    table_module b(a);
    EXPECT_EQ(b.drive_.get(), 100.0f);
    b.set_parameter(0, 0.0f);
    EXPECT_EQ(b.drive_.get(), 0.0f);
    EXPECT_EQ(a.drive_.get(), 100.0f);
}
