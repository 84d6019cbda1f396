// The multi-mode filter's view: frequency, resonance and the three output levels into the
// module (levels with their gain ramps) and out as 0x10031, the cube law of the level knobs,
// the resets, the slope menu of its own looks, folding, and the setters shared with the
// parameter interface.
#include "editor/effects/multi_mode_filter_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/automated_menus.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::multi_mode_filter_dsp_fx_module;
using VST::quendel::multi_mode_filter_module_edit_view;
using output = multi_mode_filter_dsp_fx_module::output;

using multi_view = view_harness<multi_mode_filter_module_edit_view>;

std::unique_ptr<multi_mode_filter_dsp_fx_module> multi_mode(float hz = 1000, float resonance = 20, float lp = 0,
                                                            float bp = -120, float hp = -120,
                                                            uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<multi_mode_filter_dsp_fx_module>("", 0, flags, 0, hz, resonance, lp, bp, hp);
}

multi_mode_filter_dsp_fx_module& mm(multi_view& v) { return v.as<multi_mode_filter_dsp_fx_module>(); }

TEST(MultiModeFilterModuleEditView, EditsReachTheModuleAndLeaveAsParameterChanges) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;  // of the 0x10031
        float sent;
        float hz, resonance, lp, bp, hp;  // the module afterwards
    };
    const row rows[] = {
        {"frequency display 0.5", 11, 0.5f, 0, 0.5f, 10050, 20, 0, -120, -120},
        {"frequency knob 0.5", 21, 0.5f, 0, 1244.0f / 19900.0f, 1344, 20, 0, -120, -120},
        {"resonance display 0.3333", 13, 0.3333f, 1, 0.333f, 1000, 33.3f, 0, -120, -120},
        {"resonance knob 2", 23, 2.0f, 1, 1.0f, 1000, 100, 0, -120, -120},
        {"lp display 0.5", 14, 0.5f, 2, 0.5f, 1000, 20, -60, -120, -120},
        {"bp knob 0.5: the cube root of it", 25, 0.5f, 3, 95.2f / 120.0f, 1000, 20, 0, -24.8f, -120},
        {"hp display 1", 16, 1.0f, 4, 1.0f, 1000, 20, 0, -120, 0},
        {"lp knob 0", 24, 0.0f, 2, 0.0f, 1000, 20, -120, -120, -120},
        {"hp knob NaN", 26, std::nanf(""), 4, 0.0f, 1000, 20, 0, -120, -120},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        multi_view v(multi_mode());
        ASSERT_NE(v.view, nullptr);
        v.edit(r.tag, r.value);
        EXPECT_EQ(mm(v).get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(mm(v).get_resonance(), r.resonance);
        EXPECT_FLOAT_EQ(mm(v).get_lp_volume().get_db(), r.lp);
        EXPECT_FLOAT_EQ(mm(v).get_bp_volume().get_db(), r.bp);
        EXPECT_FLOAT_EQ(mm(v).get_hp_volume().get_db(), r.hp);
        // Each output's ramp glides to its level's gain; silence at -120 dB.
        for (const output o : {output::low_pass, output::band_pass, output::high_pass})
            EXPECT_EQ(mm(v).get_volume_ramp(o).get_pending_target(), mm(v).get_volume(o).get_gain());
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
}

// A level knob at 0.5 stands for 0.7937 of the display, -24.8 dB once in tenths; the knob then
// shows the cube of what the module holds, 0.4993.
TEST(MultiModeFilterModuleEditView, TheLevelKnobsSpendTheirTravelOnTheTop) {
    multi_view v(multi_mode());
    v.edit(24, 0.5f);
    EXPECT_FLOAT_EQ(mm(v).get_lp_volume().get_db(), -24.8f);
    EXPECT_NEAR(v.value(24), 0.4993f, 1e-4);
    EXPECT_NEAR(v.value(14), 95.2f / 120.0f, 1e-6);
    EXPECT_EQ(v.text(14), "-24.8 dB");
    v.edit(14, 0.5f);
    EXPECT_EQ(v.text(14), "-60.0 dB");
    EXPECT_FLOAT_EQ(v.value(24), 0.125f);
    v.edit(14, 0.0f);
    EXPECT_EQ(mm(v).get_lp_volume().get_gain(), 0.0f);
    EXPECT_EQ(mm(v).get_volume_ramp(output::low_pass).get_pending_target(), 0.0f);
}

TEST(MultiModeFilterModuleEditView, ResetsGiveAHundredHertzZeroDecibelsLowPassAndSilenceElse) {
    struct row {
        int32_t tag;
        float hz, resonance, lp, bp, hp;
    };
    const row rows[] = {{11, 100, 50, -6, -6, -6}, {21, 100, 50, -6, -6, -6}, {13, 5000, 0, -6, -6, -6},
                        {23, 5000, 0, -6, -6, -6}, {14, 5000, 50, 0, -6, -6},   {24, 5000, 50, 0, -6, -6},
                        {15, 5000, 50, -6, -120, -6}, {25, 5000, 50, -6, -120, -6}, {16, 5000, 50, -6, -6, -120},
                        {26, 5000, 50, -6, -6, -120}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        multi_view v(multi_mode(5000, 50, -6, -6, -6));
        v.reset(r.tag);
        EXPECT_EQ(mm(v).get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(mm(v).get_resonance(), r.resonance);
        EXPECT_FLOAT_EQ(mm(v).get_lp_volume().get_db(), r.lp);
        EXPECT_FLOAT_EQ(mm(v).get_bp_volume().get_db(), r.bp);
        EXPECT_FLOAT_EQ(mm(v).get_hp_volume().get_db(), r.hp);
    }
    multi_view v(multi_mode());
    EXPECT_EQ(v.view->get_slope_menu()->getDefaultValue(), 0.0f);
}

TEST(MultiModeFilterModuleEditView, TheSlopeMenuHasItsOwnLooksAndWritesItself) {
    multi_view v(multi_mode());
    auto* control = v.view->get_slope_menu();
    EXPECT_EQ(control->getViewSize(), CRect(154, 22, 208, 34));
    auto* menu = dynamic_cast<VST::quendel::x_filter_slope_menu_ex*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(control->bitmap_offsets[0], CPoint(348, 86));
    menu->item_selected(nullptr, menu->items().first());
    ASSERT_EQ(v.f.automation.writes.size(), 1u);
    EXPECT_EQ(v.f.automation.writes[0].first.parameter, 5);
    v.view->valueChanged(nullptr, control);
    EXPECT_TRUE(v.sent().empty());
}

TEST(MultiModeFilterModuleEditView, FoldingHidesElevenControlsAndThereIsNoTagTwentyTwo) {
    multi_view v(multi_mode());
    expect_folding_hides(v, {11, 12, 13, 14, 15, 16, 21, 23, 24, 25, 26});
    EXPECT_EQ(v.control(22), nullptr);
    // A value change of tag 22 does nothing.
    VST::Controls::CVSTControl stray(CRect(), nullptr, 22);
    stray.setValue(0.5f);
    v.view->valueChanged(nullptr, &stray);
    EXPECT_TRUE(v.sent().empty());
    EXPECT_EQ(mm(v).get_frequency(), 1000.0f);
}

TEST(MultiModeFilterModuleEditView, EveryAutomatedControlNamesItsParameterInItsPlace) {
    multi_view v(multi_mode());
    const automation_item address = effect_list_fixture::section_address();
    struct row {
        int32_t tag;
        int32_t parameter;
        float curve;
        CRect rect;
    };
    const row rows[] = {
        {11, 0, -3, {6, 55, 60, 66}},     {12, 5, address.curve, {154, 22, 208, 34}},
        {13, 1, address.curve, {66, 55, 120, 66}}, {14, 2, 2, {126, 55, 180, 66}},
        {15, 3, 2, {186, 55, 240, 66}},   {16, 4, 2, {246, 55, 300, 66}},
        {21, 0, -3, {13, 71, 53, 111}},   {23, 1, address.curve, {73, 71, 113, 111}},
        {24, 2, 2, {133, 71, 173, 111}},  {25, 3, 2, {193, 71, 233, 111}},
        {26, 4, 2, {253, 71, 293, 111}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        const automation_item t = v.target(r.tag);
        EXPECT_EQ(t.group_id, v.module->get_id());
        EXPECT_EQ(t.parameter, r.parameter);
        EXPECT_EQ(t.curve, r.curve);
        EXPECT_EQ(v.control(r.tag)->getViewSize(), r.rect);
    }
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 16, 21, 23, 24, 25, 26}));
}

// What the view stores and what the parameter interface stores for the same control value.
TEST(MultiModeFilterModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    struct row {
        int32_t tag;
        int32_t index;
    };
    const row rows[] = {{11, 0}, {13, 1}, {14, 2}, {15, 3}, {16, 4}};
    for (const row& r : rows) {
        for (const float x : {0.0f, 0.12345f, 0.5f, 0.7937f, 0.99951f, 1.0f}) {
            SCOPED_TRACE(std::to_string(r.tag) + " at " + std::to_string(x));
            multi_view v(multi_mode());
            v.edit(r.tag, x);
            auto automated = multi_mode();
            automated->set_parameter(r.index, x);
            EXPECT_EQ(mm(v).get_frequency(), automated->get_frequency());
            EXPECT_EQ(mm(v).get_frequency_target(), automated->get_frequency_target());
            EXPECT_EQ(mm(v).get_resonance(), automated->get_resonance());
            for (const output o : {output::low_pass, output::band_pass, output::high_pass}) {
                EXPECT_EQ(mm(v).get_volume(o).get_db(), automated->get_volume(o).get_db());
                EXPECT_EQ(mm(v).get_volume_ramp(o).get_pending_target(),
                          automated->get_volume_ramp(o).get_pending_target());
            }
        }
    }
}

} // namespace
