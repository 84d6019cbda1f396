// The ring modulator panel: its frequency pair and their resets to 1000 Hz, the setter that
// leaves the changed flag alone, the shape menu's "saw", and a 440 Hz sine turned into its
// sum and difference lines by a 1000 Hz carrier.
#include "editor/effects/ring_modulator_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::ring_modulator_dsp_fx_module;
using VST::quendel::ring_modulator_module_edit_view;
using ring_rig = effect_view_rig<ring_modulator_module_edit_view, ring_modulator_dsp_fx_module>;

TEST(RingModulatorModuleEditView, TheFrequencyPairAndItsResets) {
    ring_rig rig(ring_modulator_dsp_fx_module::create_default());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 21}));
    EXPECT_NEAR(rig.control(11)->getDefaultValue(), 0.0495247617f, 1e-7);
    EXPECT_NEAR(rig.control(21)->getDefaultValue(), 0.3672322f, 1e-6);
    EXPECT_EQ(rig.text_of(11), "1000 Hz");
    rig.module->clear_changed();
    rig.turn(21, 0.5f);
    EXPECT_FALSE(rig.module->is_changed());
    EXPECT_EQ(rig.module->get_frequency(), 2509.0f);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 2499.0f / 19990.0f);
    for (const int32_t tag : {11, 21}) {
        rig.turn(11, 0.8f);
        rig.command_click(tag);
        EXPECT_EQ(rig.module->get_frequency(), 1000.0f) << tag;
        EXPECT_EQ(rig.text_of(11), "1000 Hz") << tag;
    }
    expect_title_strip(rig, 65);
}

TEST(RingModulatorModuleEditView, SawIsShapeTwo) {
    ring_rig rig(ring_modulator_dsp_fx_module::create_default());
    ASSERT_TRUE(rig.choose_label(12, "saw"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 1);
    rig.module->set_parameter(1, rig.f.automation.writes[0].second);
    EXPECT_EQ(rig.module->get_shape(), 2);
}

TEST(RingModulatorModuleEditView, ASineTurnsIntoItsSumAndDifference) {
    ring_rig rig(ring_modulator_dsp_fx_module::create_default());
    rig.turn(11, 0.0f);
    rig.command_click(11);
    // Past the glide of 100 ms, half a second.
    const auto out = rig.process(test_signal{test_signal::sine, 440, 0, 0.5}, 33600, 2);
    const std::size_t from = 9600;
    const double low = level_at(out[0], 560, ring_rig::rate, from);
    const double high = level_at(out[0], 1440, ring_rig::rate, from);
    EXPECT_NEAR(low, 0.25, 0.02);
    EXPECT_NEAR(high, 0.25, 0.02);
    // Two hertz off either line, most of it is gone.
    EXPECT_LT(level_at(out[0], 556, ring_rig::rate, from), low * 0.5);
    EXPECT_LT(decibels(level_at(out[0], 440, ring_rig::rate, from) / low), -30.0);
}

} // namespace
