// The effect view base: height by fold state, the poll of the module's changed flag, the
// bypass and fold buttons and their messages, mouse routing to the children, hidden children,
// the selection overlay, and the shared tags every view gets from the base.
#include "editor/effects/module_fx_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "effect_view_fixture.h"
#include "gui/draw_context.h"

namespace {

using namespace effect_test;
using platform::gui::kLButton;

struct probe_types_scope {
    probe_types_scope() {
        probe_view::open_height_of_next = 60;
        probe_view::takes_drops = true;
        probe_view::throw_after = -1;
    }
};

TEST(ModuleFxEditView, HeightFollowsTheFoldStateAndTheListResizes) {
    effect_list_fixture f;
    f.add(x_filter(200, 0, 0, 0));  // folded
    f.show();
    module_fx_edit_view* v = f.view(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->get_height(), 18);
    EXPECT_EQ(v->get_open_height(), 97);
    f.settle();
    EXPECT_FALSE(v->isDirty());
    // Unfolded from outside the view: dirty until the list has resized it.
    v->get_module()->set_flag(dsp::sampler::fx_open, true);
    EXPECT_EQ(v->get_height(), 97);
    EXPECT_TRUE(v->isDirty());
    EXPECT_TRUE(v->isDirty());
    f.driver.idle();
    EXPECT_EQ(v->getHeight(), 97);
    EXPECT_FALSE(v->isDirty());
}

TEST(ModuleFxEditView, AChangedModuleIsReadOnceAndItsFlagCleared) {
    effect_list_fixture f;
    f.add(x_filter(200));
    f.show();
    f.settle();
    module_fx_edit_view* v = f.view(0);
    ASSERT_FALSE(v->isDirty());
    auto* display = dynamic_cast<VST::quendel::automation_param_display*>(v->get_controls()[4]);
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->getValue(), 100.0f / 19900.0f);
    v->get_module()->set_parameter(0, 0.5f);  // as automation does
    ASSERT_TRUE(v->get_module()->is_changed());
    EXPECT_TRUE(v->isDirty());
    EXPECT_FALSE(v->get_module()->is_changed());
    EXPECT_FLOAT_EQ(display->getValue(), 0.5f);
    f.driver.idle();
    EXPECT_FALSE(v->isDirty());
}

// The bypass button's message: the address record with the module id, index -1 and the state
// the module ended up in.
TEST(ModuleFxEditView, BypassSendsTheParameterChangeWithTheAddress) {
    effect_list_fixture f;
    f.add(x_filter(200));
    const int32_t id = f.add(x_filter(300));
    f.show();
    f.driver.idle();
    const CRect second = f.view(1)->getViewSize();
    const automation_item address = effect_list_fixture::section_address();
    for (const float expected : {1.0f, 0.0f}) {
        SCOPED_TRACE(expected);
        f.listener.messages.clear();
        f.click(20, second.top + 8);
        const auto sent = f.listener.of(VST::quendel::message_parameter_change);
        ASSERT_EQ(sent.size(), 1u);
        const automation_item& r = sent[0].item;
        EXPECT_EQ(r.group_id, id);
        EXPECT_EQ(r.parameter, -1);
        EXPECT_EQ(r.value, expected);
        EXPECT_EQ(f.view(1)->get_module()->is_bypassed(), expected == 1.0f);
        // Words 0 to 7, 10 to 12 and 14 as in the address record.
        EXPECT_EQ(r.source_number, address.source_number);
        EXPECT_EQ(r.id, address.id);
        EXPECT_EQ(r.kind, address.kind);
        EXPECT_EQ(r.target_type, address.target_type);
        EXPECT_EQ(r.set_index, address.set_index);
        EXPECT_EQ(r.layer_id, address.layer_id);
        EXPECT_EQ(r.section_id, address.section_id);
        EXPECT_EQ(r.address, address.address);
        EXPECT_EQ(r.minimum, address.minimum);
        EXPECT_EQ(r.maximum, address.maximum);
        EXPECT_EQ(r.flags, address.flags);
        EXPECT_EQ(r.curve, address.curve);
    }
    // The bypass button's own address names the module's bypass over the whole range.
    const automation_item& own = f.view(1)->get_bypass_button()->target;
    EXPECT_EQ(own.group_id, id);
    EXPECT_EQ(own.parameter, -1);
    EXPECT_EQ(own.minimum, 0.0f);
    EXPECT_EQ(own.maximum, 1.0f);
    EXPECT_EQ(own.layer_id, address.layer_id);
}

TEST(ModuleFxEditView, FoldOpensOnlyAtOneAndTellsTheListener) {
    const std::pair<float, bool> rows[] = {{1.0f, true}, {0.999f, false}, {0.0f, false}, {1.5f, false}};
    for (auto [value, open] : rows) {
        SCOPED_TRACE(value);
        effect_list_fixture f;
        f.add(x_filter(200));
        f.show();
        module_fx_edit_view* v = f.view(0);
        VST::Controls::CVSTOnOffButton* fold = v->get_fold_button();
        fold->setValue(value);
        v->valueChanged(nullptr, fold);
        EXPECT_EQ(v->get_module()->has_flag(dsp::sampler::fx_open), open);
        const auto folded = f.listener.of(VST::quendel::message_view_folded);
        ASSERT_EQ(folded.size(), 1u);
        EXPECT_EQ(folded[0].data, v);
        EXPECT_TRUE(f.listener.of(VST::quendel::message_parameter_change).empty());
        // The x filter shows its controls only while open.
        EXPECT_EQ(v->get_controls()[3]->isVisible(), open);
    }
    // The fold arrow by mouse: a click folds the open view, the list lays it out at 18 rows.
    effect_list_fixture f;
    f.add(x_filter(200));
    f.show();
    f.click(9, 8);
    EXPECT_FALSE(f.view(0)->get_module()->has_flag(dsp::sampler::fx_open));
    f.driver.idle();
    EXPECT_EQ(f.view(0)->getHeight(), 18);
}

// Without a listener the messages go nowhere, and the edit still reaches the module.
TEST(ModuleFxEditView, WithoutAListenerNothingIsSent) {
    effect_list_fixture f(false, 100000, false);
    f.add(x_filter(200));
    f.show();
    f.click(20, 8);
    EXPECT_TRUE(f.view(0)->get_module()->is_bypassed());
    f.click(9, 8);
    EXPECT_FALSE(f.view(0)->get_module()->has_flag(dsp::sampler::fx_open));
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(ModuleFxEditView, MouseReachesTheFirstVisibleChildHitAndNothingElse) {
    probe_types_scope reset;
    effect_list_fixture f;
    f.list->get_views().use_type_table(&probe_types());
    f.add(std::make_unique<typed_module>(probe_type));
    f.show();
    auto* v = dynamic_cast<probe_view*>(f.view(0));
    ASSERT_NE(v, nullptr);
    CPoint background(60, 50);
    EXPECT_EQ(v->onMouseDown(background, kLButton), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(v->onMouseMoved(background, kLButton), platform::gui::kMouseEventHandled);
    EXPECT_EQ(v->onMouseUp(background, kLButton), platform::gui::kMouseEventHandled);
    EXPECT_EQ(v->shown->downs + v->shown->moves + v->shown->ups, 0);
    // The hidden child's place is background too.
    CPoint on_hidden(220, 30);
    EXPECT_FALSE(v->hit_child(on_hidden));
    EXPECT_EQ(v->onMouseDown(on_hidden, kLButton), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(v->hidden->downs + v->hidden->hits, 0);
    CPoint on_shown(120, 30);
    EXPECT_TRUE(v->hit_child(on_shown));
    EXPECT_EQ(v->onMouseDown(on_shown, kLButton), platform::gui::kMouseEventHandled);
    v->onMouseMoved(on_shown, kLButton);
    v->onMouseUp(on_shown, kLButton);
    EXPECT_EQ(v->shown->downs, 1);
    EXPECT_EQ(v->shown->moves, 1);
    EXPECT_EQ(v->shown->ups, 1);
}

TEST(ModuleFxEditView, HiddenChildrenAreNotDrawnHitOrAskedButFollowTheTree) {
    probe_types_scope reset;
    effect_list_fixture f;
    f.list->get_views().use_type_table(&probe_types());
    f.add(std::make_unique<typed_module>(probe_type));
    f.show();
    auto* v = dynamic_cast<probe_view*>(f.view(0));
    ASSERT_NE(v, nullptr);
    f.settle();
    v->shown->setDirty(true);
    v->hidden->setDirty(true);
    f.settle();
    f.driver.render();
    EXPECT_GT(v->shown->draws, 0);
    EXPECT_GT(v->shown->asked, 0);
    EXPECT_EQ(v->hidden->draws, 0);
    EXPECT_EQ(v->hidden->asked, 0);
    EXPECT_EQ(v->hidden->hits, 0);
    EXPECT_EQ(v->hidden->updates, v->shown->updates);
    EXPECT_GT(v->hidden->updates, 0);
    EXPECT_EQ(v->hidden->getFrame(), f.frame);
    EXPECT_EQ(v->hidden->getParentView(), f.list);
    // Moving the view moves both along.
    v->setViewSize(CRect(0, 50, 306, 110));
    EXPECT_EQ(v->hidden->getViewSize(), CRect(200, 70, 250, 90));
    EXPECT_EQ(v->shown->getViewSize(), CRect(100, 70, 150, 90));
}

// The overlay of a selected view, from the header sheet's (1, 980) in bands of 300 rows.
TEST(ModuleFxEditView, SelectionOverlayInBandsOfThreeHundredRows) {
    probe_types_scope reset;
    probe_view::open_height_of_next = 700;
    effect_list_fixture f;
    f.list->get_views().use_type_table(&probe_types());
    f.add(std::make_unique<typed_module>(probe_type));
    f.show();
    module_fx_edit_view* v = f.view(0);
    v->setViewSize(CRect(0, 0, 306, 700));
    platform::gui::COffscreenContext picture(306, 700);
    v->draw(&picture);
    EXPECT_NE(gui_test::source_at(picture.getPixel(50, 299)), CPoint(51, 1279)) << "not selected: no overlay";
    v->set_selected(true);
    v->draw(&picture);
    const struct {
        CCoord row;
        CCoord source_row;
    } rows[] = {{0, 980}, {299, 1279}, {300, 980}, {599, 1279}, {600, 980}, {699, 1079}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(gui_test::source_at(picture.getPixel(50, r.row)), CPoint(51, r.source_row));
        EXPECT_EQ(gui_test::source_at(picture.getPixel(305, r.row)), CPoint(306, r.source_row));
    }
}

TEST(ModuleFxEditView, ValuesForControlsAreHeldToTheUnitRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, float> rows[] = {{std::nan(""), 0.0f}, {-1.0, 0.0f}, {2.0, 1.0f},
                                             {inf, 1.0f},          {-inf, 0.0f}, {0.25, 0.25f}};
    for (auto [x, expected] : rows) EXPECT_EQ(module_fx_edit_view::unit(x), expected) << x;
}

} // namespace
