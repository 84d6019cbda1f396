// The positioner panel: its pad and the two slaves that hold the positions, the empty address
// its on/off report carries, no preset menu, and a pad drawn without a background picture.
#include "editor/effects/positioner_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/xy_pad.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::positioner_dsp_fx_module;
using VST::quendel::positioner_module_edit_view;
using positioner_rig = effect_view_rig<positioner_module_edit_view, positioner_dsp_fx_module>;

std::unique_ptr<positioner_dsp_fx_module> new_positioner(float first = 0.0f, float second = 0.0f) {
    return std::make_unique<positioner_dsp_fx_module>("", 0, dsp::sampler::fx_open, first, second);
}

TEST(PositionerModuleEditView, APadAndItsTwoSlavesWithoutPresets) {
    positioner_rig rig(new_positioner(-50.0f, 25.0f));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 10, 12, 11}));
    VST::Controls::CVST2DControl* pad = rig.view->get_pad();
    EXPECT_EQ(pad->getViewSize(), CRect(6, 22, 300, 120));
    ASSERT_EQ(pad->get_slaves().size(), 2u);
    EXPECT_EQ(pad->get_slaves()[0]->getTag(), 11) << "the horizontal axis first";
    EXPECT_EQ(pad->get_slaves()[1]->getTag(), 12);
    EXPECT_EQ(pad->getBackground(), nullptr) << "slot 35 holds no picture";
    EXPECT_EQ(rig.control(11)->getValue(), 0.25f);
    EXPECT_EQ(rig.control(12)->getValue(), 0.625f);
    EXPECT_EQ(rig.control(11)->getDefaultValue(), 0.5f);
    EXPECT_EQ(rig.control(12)->getDefaultValue(), 0.5f);
    // Drawn with no background picture.
    platform::gui::COffscreenContext picture(306, 126);
    rig.view->draw(&picture);
    expect_title_strip(rig, 126);
}

// Its address is empty: the on/off report names the module and -1, no layer, section or
// chain; and it switches only its own module.
TEST(PositionerModuleEditView, TheOnOffReportCarriesOnlyTheModule) {
    positioner_rig rig(new_positioner());
    rig.f.add(new_positioner());
    rig.f.show();
    rig.f.settle();
    rig.view = dynamic_cast<positioner_module_edit_view*>(rig.f.view(0));
    rig.turn(0, 1.0f);
    const auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    const automation_item& a = sent[0].item;
    EXPECT_EQ(a.group_id, rig.module->get_id());
    EXPECT_EQ(a.parameter, -1);
    EXPECT_EQ(a.value, 1.0f);
    EXPECT_EQ(a.target_type, 0);
    EXPECT_EQ(a.layer_id, 0);
    EXPECT_EQ(a.section_id, 0);
    EXPECT_EQ(a.set_index, 0);
    EXPECT_EQ(a.address, 0);
    std::vector<bool> bypassed;
    rig.f.chain.for_each_module([&](dsp_fx_module& m) { bypassed.push_back(m.is_bypassed()); });
    EXPECT_EQ(bypassed, (std::vector<bool>{true, false}));
}

// The handle dragged into the corners stores the extremes, and nothing is sent.
TEST(PositionerModuleEditView, DraggingTheHandleIntoTheCorners) {
    struct row {
        const char* name;
        int dx, dy;  // beyond which corner
        float first, second;
    };
    const row rows[] = {{"top right", 1, -1, 100, 100}, {"bottom left", -1, 1, -100, -100}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        positioner_rig rig(new_positioner());
        const CRect p = rig.view->get_pad()->getViewSize();
        const CPoint centre(p.left + p.width() / 2, p.top + p.height() / 2);
        const CPoint corner(r.dx > 0 ? p.right + 20 : p.left - 20, r.dy > 0 ? p.bottom + 20 : p.top - 20);
        rig.f.driver.advance_ms(600);
        rig.f.driver.drag({centre, CPoint((centre.x + corner.x) / 2, (centre.y + corner.y) / 2), corner});
        EXPECT_FLOAT_EQ(rig.module->get_first(), r.first);
        EXPECT_FLOAT_EQ(rig.module->get_second(), r.second);
        EXPECT_TRUE(rig.f.listener.messages.empty());
    }
}

TEST(PositionerModuleEditView, SlaveValuesAndPresetsReachTheModule) {
    struct row {
        int32_t tag;
        float value;
        float first, second;
    };
    const row rows[] = {{11, 0.75f, 50, 0}, {12, 0.2504f, 0, -49.9f}, {11, std::nanf(""), -100, 0}, {12, 3.0f, 0, 100}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        positioner_rig rig(new_positioner());
        rig.turn(r.tag, r.value);
        EXPECT_FLOAT_EQ(rig.module->get_first(), r.first);
        EXPECT_FLOAT_EQ(rig.module->get_second(), r.second);
        EXPECT_TRUE(rig.view->isDirty());
    }
    positioner_rig rig(new_positioner());
    positioner_dsp_fx_module preset("", 0, 0, 20.0f, -40.0f);
    ASSERT_TRUE(rig.load_preset(preset));
    rig.idle();
    EXPECT_FLOAT_EQ(rig.control(11)->getValue(), 0.6f);
    EXPECT_FLOAT_EQ(rig.control(12)->getValue(), 0.3f);
    EXPECT_FALSE(rig.module->is_changed());
    // A Command-click on the pad puts both back to the middle.
    rig.click(10, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_EQ(rig.module->get_first(), 0.0f);
    EXPECT_EQ(rig.module->get_second(), 0.0f);
}

} // namespace
