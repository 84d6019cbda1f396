// The rotary speaker panel: construction and defaults, the fold that keeps the sync button in
// the title strip, the cube-root crossover knob and its resets, the sync swap of both rates for
// their note-value menus, and every item of a note menu read back as itself through the module.
#include "editor/effects/rotary_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/automated_control_menu.h"
#include "controls/option_menu_control.h"
#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::rotary_dsp_fx_module;
using VST::quendel::rotary_module_edit_view;
using rotary_rig = effect_view_rig<rotary_module_edit_view, rotary_dsp_fx_module>;

// The insert's values, free running.
std::unique_ptr<rotary_dsp_fx_module> new_rotary() {
    return rotary_dsp_fx_module::create_default(nullptr);
}

TEST(RotaryModuleEditView, BuiltInItsOrderWithItsDefaults) {
    rotary_rig rig(new_rotary());
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view),
              (std::vector<int32_t>{0,  1,  2,  11, 40, 14, 15, 35, 16, 36, 17, 18, 19,
                                    30, 32, 20, 21, 41, 24, 25, 26, 27, 28, 29, 31, 33}));
    const std::pair<int32_t, float> defaults[] = {
        {11, 0.1111111f}, {40, 0.22f},  {14, 1.0f}, {19, 0.5f}, {30, 0.0f},       {15, 0.032f},
        {17, 1.0f},       {16, 0.032f}, {18, 0.5f}, {32, 0.0f}, {20, 0.0f},       {21, 0.4807499f},
        {41, 0.22f},      {24, 1.0f},   {29, 0.5f}, {31, 0.0f}, {25, 0.3174802f}, {27, 1.0f},
        {26, 0.3174802f}, {28, 0.5f},   {33, 0.0f}};
    // A new rotary spreads fully, where the panel's reset spreads none.
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-5) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), tag == 30 || tag == 31 ? 1.0f : value, 1e-5) << tag;
    }
    EXPECT_EQ(rig.text_of(11), "800 Hz");
    EXPECT_EQ(rig.text_of(40), "2.20 ms");
    EXPECT_EQ(rig.text_of(15), "0.32 Hz");
    // Folded: the title row and its sync button only.
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    EXPECT_EQ(rig.view->get_height(), 18);
    for (VST::Controls::CVSTControl* c : rig.view->get_controls())
        EXPECT_EQ(c->isVisible(), c->getTag() <= 2 || c->getTag() == 20) << c->getTag();
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
    EXPECT_EQ(rig.view->get_height(), 177);
}

TEST(RotaryModuleEditView, TheCrossoverKnobAndItsResets) {
    rotary_rig rig(new_rotary());
    rig.turn(21, 0.5f);
    EXPECT_EQ(rig.module->crossover.get(), 888.0f);
    EXPECT_EQ(rig.text_of(11), "888 Hz");
    EXPECT_NEAR(rig.control(21)->getValue(), std::cbrt(788.0f / 6300.0f), 1e-6);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 788.0f / 6300.0f);
    for (const int32_t tag : {11, 21}) {
        rig.turn(21, 0.9f);
        rig.command_click(tag);
        EXPECT_EQ(rig.module->crossover.get(), 800.0f) << tag;
        EXPECT_EQ(rig.text_of(11), "800 Hz") << tag;
    }
}

TEST(RotaryModuleEditView, SyncSwapsBothRatesForTheirNoteMenus) {
    rotary_rig rig(new_rotary());
    rig.click(20);
    EXPECT_TRUE(rig.control(35)->isVisible() && rig.control(36)->isVisible());
    EXPECT_EQ(rig.control(36)->getViewSize(), rig.control(16)->getViewSize());
    rig.click(20);
    EXPECT_FALSE(rig.control(35)->isVisible() || rig.control(36)->isVisible());
    expect_sync_swap(rig, 20, 8, {15, 25, 16, 26}, 35);
}

// Each item as the pop-up chooses it: position / 38 into parameter 11, the module's note index
// from it, and the menu reading that back shows the same item.
TEST(RotaryModuleEditView, EveryNoteItemReadsBackAsItself) {
    rotary_rig rig(new_rotary());
    auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(35));
    ASSERT_NE(control, nullptr);
    auto* menu = static_cast<VST::quendel::automated_control_menu*>(control->get_menu());
    int chosen = 0;
    auto& items = menu->items();
    for (auto* n = items.first(); n; n = items.next_of(n)) {
        const int* data = VST::quendel::automated_control_menu::data_of(n);
        if (!data || *data < 0) continue;
        const int position = *data;
        SCOPED_TRACE(n->get()->label);
        rig.f.automation.writes.clear();
        menu->item_selected(nullptr, n);
        rig.view->valueChanged(nullptr, control);
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        const auto& [target, value] = rig.f.automation.writes[0];
        EXPECT_EQ(target.parameter, 11);
        EXPECT_FLOAT_EQ(value, float(position) / 38.0f);
        rig.module->set_parameter(11, value);
        rig.f.automation.reading = {1, rig.module->get_parameter(11)};
        menu->value = -1;
        menu->last_flags = -1;
        menu->update();
        EXPECT_EQ(menu->value, position);
        EXPECT_EQ(menu->get_text(), n->get()->short_label);
        ++chosen;
    }
    EXPECT_EQ(chosen, 39);
}

} // namespace
