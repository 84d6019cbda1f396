// The low-cut and hi-cut twins: the frequency display and knob into the module and out as
// 0x10031, the twins' resets, the slope menu that writes for itself, a module frequency past
// the range, folding, the addresses and places of the controls, and the setter shared with
// the parameter interface.
#include "editor/effects/cut_filter_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/automated_menus.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::cut_filter_dsp_fx_module;
using dsp::sampler::hi_cut_filter_dsp_fx_module;
using dsp::sampler::low_cut_filter_dsp_fx_module;
using VST::quendel::cut_filter_module_edit_view;
using VST::quendel::hi_cut_filter_module_edit_view;
using VST::quendel::low_cut_filter_module_edit_view;

using cut_view = view_harness<cut_filter_module_edit_view>;

std::unique_ptr<dsp_fx_module> cut_filter(bool low, float hz, uint32_t flags = dsp::sampler::fx_open) {
    if (low) return std::make_unique<low_cut_filter_dsp_fx_module>("", 0, flags, 0, hz);
    return std::make_unique<hi_cut_filter_dsp_fx_module>("", 0, flags, 0, hz);
}

cut_filter_dsp_fx_module& cut(cut_view& v) { return v.as<cut_filter_dsp_fx_module>(); }

TEST(CutFilterModuleEditView, EditsReachTheModuleAndLeaveAsParameterChanges) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float hz;    // the module afterwards
        float sent;  // with index 0
    };
    const row rows[] = {
        {"display 0.5", 11, 0.5f, 10005, 9995.0f / 19990.0f},
        {"knob 0.5 is an eighth of the range", 21, 0.5f, 2509, 2499.0f / 19990.0f},
        {"display 1.2 is held at the top", 11, 1.2f, 20000, 1.0f},
        {"knob 1.2", 21, 1.2f, 20000, 1.0f},
        {"display -0.1 is held at the bottom", 11, -0.1f, 10, 0.0f},
        {"display NaN", 11, std::nanf(""), 10, 0.0f},
        {"knob NaN", 21, std::nanf(""), 10, 0.0f},
    };
    for (const bool low : {true, false}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(low ? "low cut, " : "hi cut, ") + r.name);
            cut_view v(cut_filter(low, 1000));
            ASSERT_NE(v.view, nullptr);
            v.edit(r.tag, r.value);
            EXPECT_EQ(cut(v).get_frequency(), r.hz);
            const auto sent = v.sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].item.parameter, 0);
            EXPECT_EQ(sent[0].item.group_id, v.module->get_id());
            EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
            // Both controls show what the module holds.
            const double p = (double(r.hz) - 10.0) / 19990.0;
            EXPECT_FLOAT_EQ(v.value(11), float(p));
            EXPECT_NEAR(v.value(21), std::cbrt(p), 1e-6);
        }
    }
}

TEST(CutFilterModuleEditView, TheTwinsResetToTheirEnds) {
    struct row {
        bool low;
        int32_t tag;
        float hz;
    };
    const row rows[] = {{true, 11, 10}, {true, 21, 10}, {false, 11, 20000}, {false, 21, 20000}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + (r.low ? " low cut" : " hi cut"));
        cut_view v(cut_filter(r.low, 5000));
        v.reset(r.tag);
        EXPECT_EQ(cut(v).get_frequency(), r.hz);
        ASSERT_EQ(v.sent().size(), 1u);
        EXPECT_EQ(v.sent()[0].item.value, r.low ? 0.0f : 1.0f);
    }
    cut_view low(cut_filter(true, 10));
    cut_view hi(cut_filter(false, 10));
    EXPECT_EQ(low.view->get_twin().effect_type, 7);
    EXPECT_EQ(hi.view->get_twin().effect_type, 8);
    EXPECT_NE(dynamic_cast<low_cut_filter_module_edit_view*>(low.view), nullptr);
    EXPECT_NE(dynamic_cast<hi_cut_filter_module_edit_view*>(hi.view), nullptr);
}

// Four slopes from 6 to 24 dB on both twins; the menu writes parameter 1 through the engine's
// automation and the view sends nothing.
TEST(CutFilterModuleEditView, TheSlopeMenuOffersFourSlopesAndWritesItself) {
    for (const bool low : {true, false}) {
        SCOPED_TRACE(low ? "low cut" : "hi cut");
        cut_view v(cut_filter(low, 1000));
        auto* control = v.view->get_slope_menu();
        ASSERT_EQ(control->getViewSize(), CRect(51, 40, 105, 51));
        auto* menu = dynamic_cast<VST::quendel::filter_slope_menu_ex*>(control->get_menu());
        ASSERT_NE(menu, nullptr);
        std::string labels;
        for (platform::option_menu::node* n = menu->items().first(); n; n = menu->items().next_of(n))
            labels += n->get()->label + "|" + n->get()->short_label + ";";
        EXPECT_EQ(labels, "1-pole (6 dB)|6 dB;2-pole (12 dB)|12 dB;3-pole (18 dB)|18 dB;4-pole (24 dB)|24 dB;");
        menu->item_selected(nullptr, menu->items().last());
        ASSERT_EQ(v.f.automation.writes.size(), 1u);
        EXPECT_EQ(v.f.automation.writes[0].first.group_id, v.module->get_id());
        EXPECT_EQ(v.f.automation.writes[0].first.parameter, 1);
        EXPECT_EQ(v.f.automation.writes[0].second, 1.0f);
        v.view->valueChanged(nullptr, control);
        EXPECT_TRUE(v.sent().empty());
        v.f.settle();
        EXPECT_EQ(control->text, "24 dB");
    }
}

// A frequency the module holds past the range (its value class holds it at 20000 Hz, 10 Hz
// below) reaches both controls at their ends.
TEST(CutFilterModuleEditView, AFrequencyOutsideTheRangeShowsAtTheEnds) {
    for (const auto& [hz, shown] : {std::pair{25000.0f, 1.0f}, std::pair{2.0f, 0.0f}, std::pair{NAN, 0.0f}}) {
        SCOPED_TRACE(hz);
        cut_view v(cut_filter(true, hz));
        EXPECT_EQ(v.value(11), shown);
        EXPECT_EQ(v.value(21), shown);
    }
}

TEST(CutFilterModuleEditView, FoldingHidesTheDisplayTheMenuAndTheKnob) {
    cut_view v(cut_filter(false, 1000));
    expect_folding_hides(v, {11, 12, 21});
    // A folded module's view starts folded.
    cut_view folded(cut_filter(true, 1000, 0));
    EXPECT_FALSE(folded.control(11)->isVisible());
    EXPECT_TRUE(folded.control(2)->isVisible());
}

TEST(CutFilterModuleEditView, EveryAutomatedControlNamesItsParameterInItsPlace) {
    cut_view v(cut_filter(true, 1000));
    const automation_item address = effect_list_fixture::section_address();
    struct row {
        int32_t tag;
        int32_t parameter;
        float curve;
        CRect rect;
    };
    const row rows[] = {{11, 0, -2.0f, {154, 40, 208, 51}},
                        {12, 1, address.curve, {51, 40, 105, 51}},
                        {21, 0, -2.0f, {215, 19, 255, 59}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        const automation_item t = v.target(r.tag);
        EXPECT_EQ(t.group_id, v.module->get_id());
        EXPECT_EQ(t.parameter, r.parameter);
        EXPECT_EQ(t.minimum, 0.0f);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ(t.curve, r.curve);
        EXPECT_EQ(t.section_id, address.section_id);
        EXPECT_EQ(v.control(r.tag)->getViewSize(), r.rect);
    }
    EXPECT_EQ(v.control(2)->getViewSize(), CRect(246, 2, 297, 16));
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 11, 12, 21}));
}

// The view's setter and the parameter interface's arrive at the same frequency and target.
TEST(CutFilterModuleEditView, ViewAndAutomationArriveAtTheSameFrequency) {
    for (const float v : {0.0f, 0.125f, 0.3333f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
        SCOPED_TRACE(v);
        cut_view view(cut_filter(true, 1000));
        view.edit(21, v);
        low_cut_filter_dsp_fx_module automated("", 0, 0, 0, 1000);
        automated.set_parameter(0, float(std::pow(double(v), 3.0)));
        EXPECT_EQ(cut(view).get_frequency(), automated.get_frequency());
        EXPECT_EQ(cut(view).get_frequency_target(), automated.get_frequency_target());
        // The value sent, set as automation would, gives it once more.
        hi_cut_filter_dsp_fx_module echoed("", 0, 0, 0, 1000);
        echoed.set_parameter(0, view.sent().back().item.value);
        EXPECT_EQ(echoed.get_frequency(), automated.get_frequency());
    }
}

} // namespace
