// The zone options menu talking to the real editor: a new section from the selection puts the
// zone page's section name field into renaming the new section.
#include <gtest/gtest.h>

#include "editor/core/editor_fixture.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/zone_edit_options.h"
#include "controls/option_menu_control.h"
#include "editor/menus/keygroups_options.h"
#include "engine/project/zone_clipboard.h"
#include "gui_support/menu_responder.h"
#include "ui/scripted_back_end.h"

namespace {

class ZoneMenuInEditor : public ::testing::Test, public editor_test::editor_fixture {};

TEST_F(ZoneMenuInEditor, ANewSectionStartsTheNameFieldRenamingIt) {
    with_standard_areas();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    dsp::sampler::zone_settings keys;
    keys.key_low = keys.key_high = keys.root_key = 12;
    keys.flags = dsp::sampler::zone::flag_selected;
    layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    editor->main_view->set_page(2);
    editor->full_gui_update();
    auto* field = control<VST::quendel::section_text_edit>(-51);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->layer, layer);

    const memory::intrusive_ptr<VST::quendel::zone_edit_options> menu(
        new VST::quendel::zone_edit_options(editor->zone_clipboard.get(), editor, nullptr, &engine(), nullptr));
    menu->layer = layer;
    for (const char* name : {"untitled new section 1", "untitled new section 2"}) {
        SCOPED_TRACE(name);
        layer->get_zones()[0]->set_flag(dsp::sampler::zone::flag_selected, true);
        menu->run(VST::quendel::zone_edit_options::action_new_section, 0, driver.frame());
        EXPECT_EQ(field->mode, 1);
        EXPECT_EQ(field->text, name);
        EXPECT_TRUE(field->editing);
        EXPECT_EQ(driver.frame()->getFocusView(), field);
        const dsp::sampler::keygroup* made = layer->find_section(field->section_id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_name(), name);
        EXPECT_EQ(layer->get_zones()[0]->get_section_id(), made->get_id());
        // Return keeps the name and shows the summary again.
        driver.key(13, VKEY_RETURN);
        EXPECT_EQ(field->mode, 0);
    }
}

// The zone page's section menu sends the new section's id the way the editor reads it.
TEST_F(ZoneMenuInEditor, TheSectionMenusNewSectionStartsRenamingIt) {
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    with_standard_areas();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    dsp::sampler::zone_settings keys;
    keys.key_low = keys.key_high = keys.root_key = 40;
    keys.flags = dsp::sampler::zone::flag_selected;
    layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    editor->main_view->set_page(2);
    editor->full_gui_update();
    auto* field = control<VST::quendel::section_text_edit>(-51);
    auto* menu_control = control<VST::Controls::dynamic_option_menu_ex>(-50);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(menu_control, nullptr);
    auto* menu = dynamic_cast<VST::quendel::keygroups_options*>(menu_control->get_menu());
    if (!menu) GTEST_SKIP() << "the section menu is made with the global data";
    responder.choose("create new section for selected audio files(s)");
    ASSERT_TRUE(menu->popup(driver.frame(), {}));
    const dsp::sampler::keygroup* made = layer->find_section(field->section_id);
    ASSERT_NE(made, nullptr) << "the field renames the new section, not section " << field->section_id;
    EXPECT_EQ(made->get_name(), "untitled new section 1");
    EXPECT_EQ(field->mode, 1);
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(layer->get_zones()[0]->get_section_id(), made->get_id());
}

// A new section made from the zone map's own right-click menu is named as typed: the map lets
// the name field keep the focus the new section gave it.
TEST_F(ZoneMenuInEditor, ASectionMadeFromTheMapsMenuTakesTheTypedName) {
    with_standard_areas();
    ASSERT_TRUE(open());
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    dsp::sampler::layer_audio* layer = add_layer();
    dsp::sampler::zone_settings keys;
    keys.key_low = keys.key_high = keys.root_key = 12;
    keys.flags = dsp::sampler::zone::flag_selected;
    layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    current().set_edit_page(2);
    editor->full_gui_update();
    auto* field = control<VST::quendel::section_text_edit>(-51);
    auto* map = control<platform::gui::CView>(-28);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(map, nullptr);
    const platform::gui::CRect r = map->getFrameRect();
    responder.choose("create new section for selected audio file(s)");
    driver.click(r.left + 40, r.top + 40, platform::gui::kRButton);
    ASSERT_TRUE(responder.unresolved().empty()) << responder.last_menu();
    EXPECT_EQ(driver.frame()->getFocusView(), field);
    ASSERT_TRUE(field->editing);
    const int32_t made = field->section_id;
    ASSERT_NE(layer->find_section(made), nullptr);
    driver.key('a', 0, MODIFIER_COMMAND);  // the whole default name, replaced by what is typed
    for (char c : std::string("Strings")) EXPECT_EQ(driver.key(c), 1) << c;
    driver.key(13, VKEY_RETURN);
    EXPECT_FALSE(field->editing);
    ASSERT_NE(layer->find_section(made), nullptr);
    EXPECT_EQ(layer->find_section(made)->get_name(), "Strings");
}

} // namespace
