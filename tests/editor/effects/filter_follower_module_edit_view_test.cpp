// The filter follower's view: its filter row and its follower row into the module and out as
// 0x10031, the filter mode's three weights, the cube-root time knobs, the resets of a new
// follower, folding, the places (the release knob two pixels narrow), and the setters shared
// with the parameter interface.
#include "editor/effects/filter_follower_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/automated_menus.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::filter_follower_dsp_fx_module;
using VST::quendel::filter_follower_module_edit_view;

using follower_view = view_harness<filter_follower_module_edit_view>;

std::unique_ptr<filter_follower_dsp_fx_module> follower(float hz = 6600, uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<filter_follower_dsp_fx_module>("", 0, flags, 1, hz, 90, 0, 90, 18, 22, 0);
}

filter_follower_dsp_fx_module& ff(follower_view& v) { return v.as<filter_follower_dsp_fx_module>(); }

TEST(FilterFollowerModuleEditView, EditsReachTheModuleAndLeaveAsParameterChanges) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        // The module's value of that parameter afterwards.
        float stored;
    };
    const auto stored = [](filter_follower_dsp_fx_module& m, int32_t index) {
        switch (index) {
        case 0: return m.get_frequency();
        case 1: return m.get_resonance();
        case 2: return m.get_filter_mode();
        case 3: return m.get_intensity();
        case 4: return m.get_attack().get_ms();
        case 5: return m.get_release().get_ms();
        default: return m.get_output_gain().get_db();
        }
    };
    const row rows[] = {
        {"frequency knob 0.5", 6, 0.5f, 0, 1244.0f / 19900.0f, 1344},
        {"frequency display 0.5", 3, 0.5f, 0, 0.5f, 10050},
        {"resonance knob 0.2501", 8, 0.2501f, 1, 0.25f, 25},
        {"mode display 0.75", 5, 0.75f, 2, 0.75f, 75},
        {"intensity knob 0.123", 21, 0.123f, 3, 0.123f, 12.3f},
        {"intensity display NaN", 14, std::nanf(""), 3, 0.0f, 0},
        {"attack knob 0.5: the cube of it", 16, 0.5f, 4, 124.0f / 990.0f, 13.4f},
        {"attack display 1", 15, 1.0f, 4, 1.0f, 100},
        {"release knob 0.5", 18, 0.5f, 5, 61.3f / 490.0f, 71.3f},
        {"release display -1", 17, -1.0f, 5, 0.0f, 10},
        {"gain knob 0.75", 20, 0.75f, 6, 0.75f, 12},
        {"gain display 0", 19, 0.0f, 6, 0.0f, -24},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        follower_view v(follower());
        ASSERT_NE(v.view, nullptr);
        v.edit(r.tag, r.value);
        EXPECT_NEAR(stored(ff(v), r.index), r.stored, 1e-4);
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
    // The output gain's ramp glides to the new gain: +12 dB is four times.
    follower_view v(follower());
    v.edit(20, 0.75f);
    EXPECT_FLOAT_EQ(ff(v).get_output_ramp().get_pending_target(), 4.0f);
    EXPECT_EQ(v.text(19), "12.0 dB");
    EXPECT_EQ(v.text(15), "18.00 ms");
}

// Mode 0 is low-pass, 50 band-pass, 100 high-pass, with two neighbours cross-faded between.
TEST(FilterFollowerModuleEditView, TheFilterModeCrossFadesTheThreeWeights) {
    struct row {
        float mode;
        float low, band, high;
    };
    const row rows[] = {{0.0f, 1, 0, 0},     {0.25f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0},
                        {0.75f, 0, 0.5f, 0.5f}, {1.0f, 0, 0, 1},       {0.1234f, 0.754f, 0.246f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        follower_view v(follower());
        v.edit(5, r.mode);
        EXPECT_NEAR(ff(v).get_gains().low().get_pending_target(), r.low, 1e-6);
        EXPECT_NEAR(ff(v).get_gains().band().get_pending_target(), r.band, 1e-6);
        EXPECT_NEAR(ff(v).get_gains().high().get_pending_target(), r.high, 1e-6);
        EXPECT_FLOAT_EQ(v.value(9), v.value(5));
    }
}

// A reset of each control gives what a new filter follower starts with.
TEST(FilterFollowerModuleEditView, ResetsGiveANewFollowersValues) {
    struct row {
        int32_t tag;
        int32_t index;
        float value;
    };
    const row rows[] = {{3, 0, 6600}, {6, 0, 6600}, {4, 1, 90},  {8, 1, 90},  {5, 2, 0},   {9, 2, 0},   {14, 3, 90},
                        {21, 3, 90},  {15, 4, 18},  {16, 4, 18}, {17, 5, 22}, {18, 5, 22}, {19, 6, 0}, {20, 6, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        auto changed = std::make_unique<filter_follower_dsp_fx_module>("", 0, dsp::sampler::fx_open, 1, 300, 10, 60,
                                                                      20, 50, 400, -12);
        follower_view v(std::move(changed));
        v.reset(r.tag);
        ASSERT_EQ(v.sent().size(), 1u);
        EXPECT_EQ(v.sent()[0].item.parameter, r.index);
        const float got = r.index == 0   ? ff(v).get_frequency()
                          : r.index == 1 ? ff(v).get_resonance()
                          : r.index == 2 ? ff(v).get_filter_mode()
                          : r.index == 3 ? ff(v).get_intensity()
                          : r.index == 4 ? ff(v).get_attack().get_ms()
                          : r.index == 5 ? ff(v).get_release().get_ms()
                                         : ff(v).get_output_gain().get_db();
        EXPECT_NEAR(got, r.value, 1e-4);
    }
}

TEST(FilterFollowerModuleEditView, FoldingHidesFifteenControls) {
    follower_view v(follower());
    expect_folding_hides(v, {3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20, 21});
}

TEST(FilterFollowerModuleEditView, TheSlopeMenuWritesItselfAndTheControlsStandInTheirPlaces) {
    follower_view v(follower());
    auto* control = v.view->get_slope_menu();
    auto* menu = dynamic_cast<VST::quendel::x_filter_slope_menu_ex*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    menu->item_selected(nullptr, menu->items().first());
    ASSERT_EQ(v.f.automation.writes.size(), 1u);
    EXPECT_EQ(v.f.automation.writes[0].first.parameter, 7);
    v.view->valueChanged(nullptr, control);
    EXPECT_TRUE(v.sent().empty());
    struct row {
        int32_t tag;
        int32_t parameter;
        float curve;
        CRect rect;
    };
    const row rows[] = {
        {7, 7, 0, {162, 35, 216, 46}},    {3, 0, -3, {18, 35, 72, 46}},     {4, 1, 0, {90, 35, 144, 46}},
        {5, 2, 0, {234, 35, 288, 46}},    {14, 3, 0, {18, 115, 72, 126}},   {15, 4, -2, {90, 115, 144, 126}},
        {17, 5, -2, {162, 115, 216, 126}}, {19, 6, 0, {234, 115, 288, 126}}, {6, 0, -3, {25, 51, 65, 91}},
        {8, 1, 0, {97, 51, 137, 91}},     {9, 2, 0, {241, 51, 281, 91}},    {21, 3, 0, {25, 131, 65, 171}},
        {16, 4, -2, {97, 131, 137, 171}}, {18, 5, -2, {169, 131, 207, 171}}, {20, 6, 0, {241, 131, 281, 171}},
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
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 7, 3, 4, 5, 6, 8, 9, 14, 15, 17, 19, 21, 16, 18, 20}));
}

TEST(FilterFollowerModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    struct row {
        int32_t tag;
        int32_t index;
    };
    const row rows[] = {{3, 0}, {4, 1}, {5, 2}, {14, 3}, {15, 4}, {17, 5}, {19, 6}};
    for (const row& r : rows) {
        for (const float x : {0.0f, 0.12345f, 0.25f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
            SCOPED_TRACE(std::to_string(r.tag) + " at " + std::to_string(x));
            follower_view v(follower());
            v.edit(r.tag, x);
            auto a = follower();
            a->set_parameter(r.index, x);
            filter_follower_dsp_fx_module& m = ff(v);
            EXPECT_EQ(m.get_frequency(), a->get_frequency());
            EXPECT_EQ(m.get_frequency_target(), a->get_frequency_target());
            EXPECT_EQ(m.get_resonance(), a->get_resonance());
            EXPECT_EQ(m.get_filter_mode(), a->get_filter_mode());
            EXPECT_EQ(m.get_gains().band().get_pending_target(), a->get_gains().band().get_pending_target());
            EXPECT_EQ(m.get_intensity(), a->get_intensity());
            EXPECT_EQ(m.get_attack().get_ms(), a->get_attack().get_ms());
            EXPECT_EQ(m.get_attack().get_frames(), a->get_attack().get_frames());
            EXPECT_EQ(m.get_release().get_ms(), a->get_release().get_ms());
            EXPECT_EQ(m.get_output_gain().get_db(), a->get_output_gain().get_db());
            EXPECT_EQ(m.get_output_ramp().get_pending_target(), a->get_output_ramp().get_pending_target());
        }
    }
}

} // namespace
