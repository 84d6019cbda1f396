// What every module view shares, through the rack on the driver: the header (bypass switch,
// fold arrow, preset control, the name), folding and opening with the rack's message, the
// looks of the open, folded and selected states with the selection frame, the automation
// addresses of the controls, a preset loaded into the module, and changes made elsewhere
// shown at the next idle pass.
#include "editor/modulation/module_edit_view.h"

#include <gtest/gtest.h>

#include <set>

#include "base/chunks/chunk_test_support.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/menus/preset_target.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/modulation/ahdsr_module_edit_view.h"
#include "editor/modulation/note_off_module_edit_view.h"
#include "module_rack_fixture.h"

namespace module_edit_view_tests {

using namespace module_rack_test;
using VST::quendel::ahdsr_module_edit_view;
using VST::quendel::note_off_module_edit_view;

std::set<int32_t> shown_tags(module_edit_view& v) {
    std::set<int32_t> tags;
    for (int32_t i = 0; i < v.getNbViews(); ++i) {
        auto* c = dynamic_cast<VST::Controls::CVSTControl*>(v.getView(i));
        if (c && c->isVisible()) tags.insert(c->getTag());
    }
    return tags;
}

// The rack's point of a control of view i.
CPoint control_point(rack_fixture& f, std::size_t i, int32_t tag) {
    module_edit_view& v = *f.view(i);
    return rack_fixture::centre_of(v, *v.control_of(tag));
}

TEST(ModuleEditView, AFoldedViewIsEighteenRowsOfHeader) {
    rack_fixture f;
    f.add(note_off("TIME MOD 1", false));
    f.add(ahdsr("AHDSR 1", false));
    f.show();
    f.settle();
    EXPECT_EQ(f.view(0)->get_height(), 18);
    EXPECT_EQ(f.view(0)->getViewSize(), CRect(0, 0, 334, 18));
    EXPECT_EQ(shown_tags(*f.view(0)), (std::set<int32_t>{0, 1, note_off_module_edit_view::tag_presets}));
    // The envelope keeps its retrigger switch in the header.
    EXPECT_EQ(shown_tags(*f.view(1)), (std::set<int32_t>{0, 1, ahdsr_module_edit_view::tag_retrigger,
                                                         ahdsr_module_edit_view::tag_presets}));
    EXPECT_EQ(f.view(1)->getViewSize(), CRect(0, 18, 334, 36));
}

// The fold arrow opens the view: its controls show, the editor hears 0x10027 once, and the rack
// places the views by their new heights.
TEST(ModuleEditView, OpeningShowsTheOpenControlsAndTellsTheEditorOnce) {
    rack_fixture f;
    const int32_t id = f.add(note_off("TIME MOD 1", false));
    f.add(ahdsr("AHDSR 1", false));
    f.show();
    f.settle();
    const CPoint arrow = control_point(f, 0, module_edit_view::tag_fold);
    f.click(arrow.x, arrow.y);
    EXPECT_TRUE(f.module(id)->has_flag(module_open));
    EXPECT_EQ(f.listener.of(VST::quendel::message_module_view_changed).size(), 1u);
    EXPECT_EQ(shown_tags(*f.view(0)), (std::set<int32_t>{0, 1, 2, 3, 4, 7}));
    f.settle();
    EXPECT_EQ(f.view(0)->getViewSize(), CRect(0, 0, 334, 45));
    EXPECT_EQ(f.view(1)->getViewSize(), CRect(0, 45, 334, 63));
    // And folds it again.
    f.click(arrow.x, arrow.y);
    EXPECT_FALSE(f.module(id)->has_flag(module_open));
    EXPECT_EQ(f.listener.of(VST::quendel::message_module_view_changed).size(), 2u);
    f.settle();
    EXPECT_EQ(f.view(1)->getViewSize(), CRect(0, 18, 334, 36));
}

// Only exactly 1 opens.
TEST(ModuleEditView, TheFoldArrowOpensOnlyAtOne) {
    for (const float v : {1.0f, 0.999f, 0.0f, 1.0001f, -1.0f}) {
        SCOPED_TRACE(v);
        rack_fixture f;
        const int32_t id = f.add(ahdsr());
        f.show();
        module_edit_view& view = *f.view(0);
        view.get_fold_button()->setValue(v);
        view.valueChanged(nullptr, view.get_fold_button());
        EXPECT_EQ(f.module(id)->has_flag(module_open), v == 1.0f);
        EXPECT_EQ(view.control_of(ahdsr_module_edit_view::tag_attack_time)->isVisible(), v == 1.0f);
    }
}

// The look of each state, from the view's ground: open, folded, and each selected where the
// ground has selected looks (the note-off view's has none).
TEST(ModuleEditView, TheLookFollowsTheOpenAndSelectedFlags) {
    struct row {
        const char* name;
        bool note_off_view;
        bool open;
        bool selected;
        CCoord look_row;
    };
    const row rows[] = {
        {"open", false, true, false, 0},          {"folded", false, false, false, 118},
        {"open, selected", false, true, true, 136}, {"folded, selected", false, false, true, 254},
        {"note off open, selected", true, true, true, 0}, {"note off folded, selected", true, false, true, 45},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rack_fixture f;
        const int32_t id = f.add(r.note_off_view ? note_off("N", r.open) : ahdsr("A", r.open));
        f.module(id)->set_flag(module_selected, r.selected);
        f.show();
        module_edit_view& v = *f.view(0);
        platform::gui::COffscreenContext picture(334, 118);
        v.drawBackgroundRect(&picture, CRect(0, 0, 334, 18));
        EXPECT_EQ(gui_test::source_at(picture.getPixel(333, 1)), CPoint(333, r.look_row + 1));
        EXPECT_EQ(gui_test::source_at(picture.getPixel(200, 16)), CPoint(200, r.look_row + 16));
    }
}

// Selected: the frame from (0, 240) of the shared sheet over the whole view; set_selected
// alone draws nothing.
TEST(ModuleEditView, ASelectedViewDrawsTheSelectionFrame) {
    rack_fixture f;
    const int32_t id = f.add(ahdsr());
    f.show();
    f.settle();
    f.view(0)->set_selected(true);
    EXPECT_TRUE(f.module(id)->has_flag(module_selected));
    EXPECT_FALSE(f.rack->isDirty());
    f.rack->setDirty(true);
    f.driver.idle();
    f.driver.render();
    for (const CPoint p : {CPoint(200, 10), CPoint(2, 60), CPoint(333, 117)})
        EXPECT_EQ(f.driver.source_at(229 + p.x, 233 + p.y), CPoint(p.x, 240 + p.y)) << p.x << "," << p.y;
    // Below the view: the page's ground.
    EXPECT_EQ(f.driver.source_at(229 + 200, 233 + 130), CPoint(229 + 200, 233 + 130));
}

TEST(ModuleEditView, TheControlsAddressTheirModulesParameters) {
    rack_fixture f;
    const int32_t id = f.add(ahdsr());
    f.show();
    module_edit_view& v = *f.view(0);
    struct row {
        int32_t tag;
        int32_t parameter;
    };
    for (const row r : {row{0, 11}, row{2, 1}, row{3, 2}, row{4, 3}, row{5, 4}, row{6, 5}, row{7, 6}, row{8, 8},
                        row{9, 7}, row{10, 9}, row{11, 10}}) {
        SCOPED_TRACE(r.tag);
        VST::quendel::automation_item a;
        if (r.tag == 0)
            a = v.get_bypass_button()->target;
        else
            a = dynamic_cast<VST::quendel::automation_param_display*>(v.control_of(r.tag))->target;
        EXPECT_EQ(a.target_type, VST::quendel::automation_item::target_layer_module);
        EXPECT_EQ(a.group_id, id);
        EXPECT_EQ(a.parameter, r.parameter);
        EXPECT_EQ(a.minimum, 0.0f);
        EXPECT_EQ(a.maximum, 1.0f);
    }
}

// The bypass switch writes the module's off flag (through its automation, then the view).
TEST(ModuleEditView, TheBypassSwitchSwitchesTheModuleOff) {
    rack_fixture f;
    const int32_t id = f.add(lfo());
    f.show();
    f.settle();
    const CPoint p = control_point(f, 0, module_edit_view::tag_bypass);
    f.click(p.x, p.y);
    EXPECT_TRUE(f.module(id)->is_off());
    ASSERT_FALSE(f.automation.layer_writes.empty());
    EXPECT_EQ(f.automation.layer_writes.back().first.parameter, 6);
    EXPECT_EQ(f.automation.layer_writes.back().second, 1.0f);
    f.click(p.x, p.y);
    EXPECT_FALSE(f.module(id)->is_off());
}

// Flags and values changed elsewhere (another view, automation) show at the next idle pass.
TEST(ModuleEditView, ChangesMadeElsewhereShowAtTheNextPass) {
    rack_fixture f;
    const int32_t id = f.add(ahdsr());
    f.show();
    f.settle();
    auto& v = *f.view_as<VST::quendel::ahdsr_module_edit_view>(0);
    f.module(id)->set_flag(dsp::sampler::module_off, true);
    f.module(id)->set_parameter(2, 1.0f);  // attack curve 100
    f.driver.idle();
    EXPECT_EQ(v.get_bypass_button()->getValue(), 1.0f);
    EXPECT_EQ(v.control_of(ahdsr_module_edit_view::tag_attack_curve)->getValue(), 1.0f);
    // Folded elsewhere (the rack's fold all): the open controls go with it.
    f.module(id)->set_flag(module_open, false);
    f.driver.idle();
    EXPECT_EQ(v.get_fold_button()->getValue(), 0.0f);
    EXPECT_FALSE(v.control_of(ahdsr_module_edit_view::tag_attack_time)->isVisible());
    f.settle();
    EXPECT_EQ(v.getViewSize().height(), 18);
}

// A preset loaded into the module through its view's preset menu (under the layer's lock), then
// 0x1003D: every control shows the new values; the rack's flags stay the module's.
TEST(ModuleEditView, APresetLoadedIntoTheModuleShowsInEveryControl) {
    rack_fixture f;
    const int32_t id = f.add(ahdsr());
    f.module(id)->set_flag(module_selected, true);
    f.show();
    f.settle();
    auto& v = *f.view_as<VST::quendel::ahdsr_module_edit_view>(0);
    // The preset: another envelope's chunk.
    dsp::sampler::ahdsr_settings s;
    s.attack.set(49500.0f);
    s.attack_curve.set(-100.0f);
    s.hold_level.set(25.0f);
    s.hold.set(990.0f);
    s.decay.set(9900.0f);
    s.decay_curve.set(100.0f);
    s.sustain.set(0.0f);
    s.sustain_level.set(50.0f);
    s.release.set(99000.0f);
    s.release_curve.set(0.0f);
    dsp::sampler::ahdsr_dsp_module preset("preset", 77, dsp::sampler::module_off | dsp::sampler::module_restart_per_note,
                                          s, 0, nullptr);
    std::string bytes(preset.get_chunk_size(), '\0');
    ASSERT_TRUE(preset.save_chunk(bytes.data(), uint32_t(bytes.size())));
    auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(v.get_preset_control()->get_menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->module_type_id, 1);
    VST::quendel::preset_target_ptr target = menu->get_target();
    ASSERT_NE(target, nullptr);
    VST::quendel::load_preset_bytes(*target, bytes, "com.files.main/presets/ahdsr/test.qwp");
    v.message(VST::quendel::message_module_preset_loaded, nullptr);
    const float expected[] = {0.5f, 0.0f, 0.25f, 0.01f, 0.1f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f};
    for (int32_t tag = 2; tag <= 11; ++tag)
        EXPECT_NEAR(v.control_of(tag)->getValue(), expected[tag - 2], 1e-6) << tag;
    EXPECT_EQ(v.get_retrigger()->getValue(), 1.0f);
    // The module kept its rack flags: open, selected, not switched off.
    EXPECT_TRUE(f.module(id)->has_flag(module_open));
    EXPECT_TRUE(f.module(id)->has_flag(module_selected));
    EXPECT_EQ(v.get_bypass_button()->getValue(), 0.0f);
    EXPECT_EQ(f.module(id)->get_preset_url(), "com.files.main/presets/ahdsr/test.qwp");
    // Without a selected layer there is no target, and nothing is loaded.
    f.layer->set_selected(false);
    EXPECT_EQ(menu->get_target(), nullptr);
}

// The preset controls: each view's in its header, with its kind's folder and category.
TEST(ModuleEditView, EachViewsPresetMenuIsItsKinds) {
    rack_fixture f;
    f.add(lfo());
    f.add(ahdsr());
    f.add(glide());
    f.add(note_off());
    f.show();
    struct row {
        const char* folder;
        int32_t category;
        CRect rect;
    };
    const row rows[] = {{"lfo", 0, {246, 1, 297, 15}},
                        {"ahdsr", 1, {246, 1, 297, 15}},
                        {"glide", 2, {278, 1, 329, 15}},
                        {"time modulator", 8, {278, 1, 329, 15}}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].folder);
        VST::Controls::dynamic_option_menu_ex* control = f.view(i)->get_preset_control();
        auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(control->get_menu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->module_type_id, rows[i].category);
        EXPECT_EQ(menu->folder_url, std::string("com.files.main/presets/") + rows[i].folder);
        EXPECT_EQ(menu->preset_tag, chunks::make_tag("dsmd"));
        EXPECT_EQ(menu->message_id, 0x1003D);
        EXPECT_EQ(control->getViewSize(), rows[i].rect);
        EXPECT_EQ(control->bitmap_offsets[0], CPoint(41, 1));
    }
}

} // namespace module_edit_view_tests
