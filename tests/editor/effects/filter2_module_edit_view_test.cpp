// The filter2 view: the pad's handle dragged across and up into frequency and resonance, each
// axis reported on its own, the displays and the handle kept together, the filter type menu
// that writes for itself, resets, folding, and the setters shared with the parameter
// interface.
#include "editor/effects/filter2_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/automated_menus.h"
#include "controls/xy_pad.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::filter2_dsp_fx_module;
using VST::quendel::filter2_module_edit_view;

using filter2_view = view_harness<filter2_module_edit_view>;

std::unique_ptr<filter2_dsp_fx_module> filter2(float hz = 1000, float resonance = 30,
                                               uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<filter2_dsp_fx_module>("", 0, flags, 0, "", hz, resonance);
}

filter2_dsp_fx_module& f2(filter2_view& v) { return v.as<filter2_dsp_fx_module>(); }

// Where the pad puts a mouse position: the handle's centre, 3 pixels into the 7-pixel handle.
constexpr CCoord pad_left = 68 + 3;
constexpr CCoord pad_top = 23 + 3;

TEST(Filter2ModuleEditView, DraggingTheHandleToTheEdges) {
    struct row {
        const char* name;
        CPoint at;
        float hz, resonance;
    };
    const row rows[] = {
        {"left edge, top edge", {pad_left, pad_top}, 100, 100},
        {"right edge, bottom edge", {pad_left + 223, pad_top + 83}, 20000, 0},
        {"past the right and the bottom: held at the ends", {400, 300}, 20000, 0},
        {"before the left and above the top: held at the ends", {-20, -20}, 100, 100},
    };
    // A press on the pad's corner, outside the handle's travel, is held at its ends too.
    {
        filter2_view v(filter2());
        v.f.driver.advance_ms(600);
        v.f.driver.click(68, 23);
        EXPECT_EQ(f2(v).get_frequency(), 100.0f);
        EXPECT_FLOAT_EQ(f2(v).get_resonance(), 100.0f);
        v.f.driver.advance_ms(600);
        v.f.driver.click(297, 112);
        EXPECT_EQ(f2(v).get_frequency(), 20000.0f);
        EXPECT_FLOAT_EQ(f2(v).get_resonance(), 0.0f);
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        filter2_view v(filter2());
        v.f.driver.advance_ms(600);
        v.f.driver.drag({CPoint(150, 60), r.at});
        EXPECT_EQ(f2(v).get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(f2(v).get_resonance(), r.resonance);
        // The last report of each axis carries the module's value.
        const auto sent = v.sent();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[sent.size() - 2].item.parameter, 0);
        EXPECT_EQ(sent[sent.size() - 2].item.value, r.hz == 100 ? 0.0f : 1.0f);
        EXPECT_EQ(sent.back().item.parameter, 1);
        EXPECT_FLOAT_EQ(sent.back().item.value, r.resonance / 100.0f);
        // The frequency display follows the handle.
        EXPECT_EQ(v.value(3), r.hz == 100 ? 0.0f : 1.0f);
    }
}

// Halfway across is x = 0.5 of the slave: the fourth power 0.0625 of the range, 1344 Hz. (The
// mouse reaches whole pixels only, 111 or 112 of 223.)
TEST(Filter2ModuleEditView, HalfwayAcrossIsThirteenHundredFortyFourHertz) {
    filter2_view v(filter2());
    v.edit(5, 0.5f);
    EXPECT_EQ(f2(v).get_frequency(), 1344.0f);
    EXPECT_FLOAT_EQ(v.value(3), 1244.0f / 19900.0f);
    ASSERT_EQ(v.sent().size(), 1u);
    EXPECT_EQ(v.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(v.sent()[0].item.value, 1244.0f / 19900.0f);
}

// After the press (which takes both axes), a vertical move reports only the resonance and a
// horizontal one only the frequency, each with its own 0x10031.
TEST(Filter2ModuleEditView, EachAxisIsReportedOnlyWhenItMoved) {
    filter2_view v(filter2());
    v.f.driver.advance_ms(600);
    v.f.driver.mouse_down(150, 60);
    v.forget_sent();
    v.f.driver.mouse_move(150, 40, platform::gui::kLButton);
    v.f.driver.mouse_move(150, 80, platform::gui::kLButton);
    auto sent = v.sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) EXPECT_EQ(s.item.parameter, 1);
    const float hz = f2(v).get_frequency();
    v.forget_sent();
    v.f.driver.mouse_move(120, 80, platform::gui::kLButton);
    v.f.driver.mouse_move(200, 80, platform::gui::kLButton);
    sent = v.sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) EXPECT_EQ(s.item.parameter, 0);
    EXPECT_NE(f2(v).get_frequency(), hz);
    v.f.driver.mouse_up(200, 80);
    // The resonance is the display's own value; the module holds it in tenths.
    EXPECT_FLOAT_EQ(v.value(4), 1.0f - 54.0f / 83.0f);
    EXPECT_FLOAT_EQ(f2(v).get_resonance(), 34.9f);
}

// Typing 200 Hz moves the handle to the fourth root of the display's position: 0.2662 of the
// travel, 59 pixels.
TEST(Filter2ModuleEditView, TypingAFrequencyMovesTheHandle) {
    filter2_view v(filter2(1000, 0));
    v.type(3, "200");
    EXPECT_EQ(f2(v).get_frequency(), 200.0f);
    EXPECT_NEAR(v.view->get_pad_x()->getValue(), 0.2662f, 1e-4);
    EXPECT_EQ(v.view->get_pad()->handle_rect(), CRect(68 + 59, 23 + 83, 68 + 59 + 7, 23 + 90));
    EXPECT_TRUE(v.view->get_pad()->isDirty());
    ASSERT_EQ(v.sent().size(), 1u);
    EXPECT_FLOAT_EQ(v.sent()[0].item.value, 100.0f / 19900.0f);
}

// A change brings only its partner up to date: the resonance display keeps what it showed when
// the module's resonance changed behind it, until the module's changed flag or a preset.
TEST(Filter2ModuleEditView, AChangeUpdatesOnlyItsPartner) {
    filter2_view v(filter2(1000, 30));
    f2(v).set_resonance_normalized(0.8f);
    v.edit(3, 0.25f);
    EXPECT_FLOAT_EQ(v.value(4), 0.3f);
    EXPECT_NEAR(v.view->get_pad_x()->getValue(), std::pow(4975.0 / 19900.0, 0.25), 1e-6);
    // A resonance edit re-reads nothing, not even its own display.
    v.edit(4, 0.43373f);
    EXPECT_FLOAT_EQ(v.value(4), 0.43373f);
    EXPECT_FLOAT_EQ(f2(v).get_resonance(), 43.4f);
    // The changed flag makes the next pass read everything.
    f2(v).set_changed();
    v.f.settle();
    EXPECT_FLOAT_EQ(v.value(4), 0.434f);
}

TEST(Filter2ModuleEditView, FifteenFilterTypesWhichTheMenuWritesItself) {
    filter2_view v(filter2());
    auto* control = v.view->get_type_menu();
    EXPECT_EQ(control->getViewSize(), CRect(6, 35, 60, 46));
    auto* menu = dynamic_cast<VST::quendel::biquad_filter_menu*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    int types = 0;
    platform::option_menu::node* hp60 = nullptr;
    for (platform::option_menu::node* n = menu->items().first(); n; n = menu->items().next_of(n)) {
        if (n->get()->flags & 2) continue;
        ++types;
        if (n->get()->short_label == "HP 60") hp60 = n;
    }
    EXPECT_EQ(types, 15);
    ASSERT_NE(hp60, nullptr);
    menu->item_selected(nullptr, hp60);
    ASSERT_EQ(v.f.automation.writes.size(), 1u);
    EXPECT_EQ(v.f.automation.writes[0].first.parameter, 2);
    EXPECT_FLOAT_EQ(v.f.automation.writes[0].second, 10.0f / 14.0f);
    v.view->valueChanged(nullptr, control);
    v.view->valueChanged(nullptr, v.view->get_pad());
    EXPECT_TRUE(v.sent().empty());
    v.f.settle();
    EXPECT_EQ(control->text, "HP 60");
}

TEST(Filter2ModuleEditView, ResetsGiveTwoHundredHertzAndNoResonance) {
    struct row {
        int32_t tag;
        float hz, resonance;
    };
    const row rows[] = {{3, 200, 50}, {4, 5000, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        filter2_view v(filter2(5000, 50));
        v.reset(r.tag);
        EXPECT_EQ(f2(v).get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(f2(v).get_resonance(), r.resonance);
    }
    // Command on the pad resets both of its axes: the slave to 200 Hz, the display to 0.
    filter2_view v(filter2(5000, 50));
    v.f.driver.advance_ms(600);
    v.f.driver.click(150, 60, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_EQ(f2(v).get_frequency(), 200.0f);
    EXPECT_FLOAT_EQ(f2(v).get_resonance(), 0.0f);
    EXPECT_NEAR(v.view->get_pad_x()->getDefaultValue(), 0.2662482f, 1e-6);
    EXPECT_FLOAT_EQ(v.view->get_pad()->getDefaultValue(), 1.0f / 199.0f);
}

TEST(Filter2ModuleEditView, FoldingHidesTheMenuTheDisplaysAndThePad) {
    filter2_view v(filter2());
    // The slave is never shown.
    EXPECT_FALSE(v.control(5)->isVisible());
    expect_folding_hides(v, {3, 4, 5, 7, 9});
    EXPECT_FALSE(v.control(5)->isVisible());
}

TEST(Filter2ModuleEditView, TheControlsInTheirPlacesAndThePadsPartners) {
    filter2_view v(filter2());
    const automation_item address = effect_list_fixture::section_address();
    EXPECT_EQ(v.target(3).parameter, 0);
    EXPECT_EQ(v.target(3).curve, -3.0f);
    EXPECT_EQ(v.target(4).parameter, 1);
    EXPECT_EQ(v.target(4).curve, address.curve);
    EXPECT_EQ(v.target(7).parameter, 2);
    EXPECT_EQ(v.control(3)->getViewSize(), CRect(6, 69, 60, 80));
    EXPECT_EQ(v.control(4)->getViewSize(), CRect(6, 103, 60, 114));
    EXPECT_EQ(v.control(9)->getViewSize(), CRect(68, 23, 298, 113));
    VST::Controls::CVST2DControl* pad = v.view->get_pad();
    ASSERT_EQ(pad->member_count(), 2u);
    EXPECT_EQ(pad->member(0), v.control(5));
    EXPECT_EQ(pad->member(1), v.control(4));
    EXPECT_EQ(pad->x_max, 223);
    EXPECT_EQ(pad->y_max, 83);
    EXPECT_EQ(pad->handle_width, 7);
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 7, 3, 4, 9, 5}));
}

TEST(Filter2ModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    struct row {
        int32_t tag;
        int32_t index;
        bool fourth_power;
    };
    const row rows[] = {{3, 0, false}, {5, 0, true}, {4, 1, false}};
    for (const row& r : rows) {
        for (const float x : {0.0f, 0.12345f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
            SCOPED_TRACE(std::to_string(r.tag) + " at " + std::to_string(x));
            filter2_view v(filter2());
            v.edit(r.tag, x);
            auto automated = filter2();
            automated->set_parameter(r.index, r.fourth_power ? float(std::pow(double(x), 4.0)) : x);
            EXPECT_EQ(f2(v).get_frequency(), automated->get_frequency());
            EXPECT_EQ(f2(v).get_frequency_target(), automated->get_frequency_target());
            EXPECT_EQ(f2(v).get_resonance(), automated->get_resonance());
        }
    }
}

} // namespace
