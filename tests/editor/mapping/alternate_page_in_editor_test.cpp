// The alternates and legato page in the open editor: the menus' events reach the name fields,
// which rename through the project on Return and restore on Escape; a load or a replacement
// takes the layer from every menu, list and field of the page; review pictures of the page.
#include <gtest/gtest.h>

#include <string>

#include "controls/option_menu_control.h"
#include "editor/core/update_fixture.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_options.h"
#include "editor/mapping/alternate_step_tables.h"
#include "editor/mapping/alternates_section_select.h"
#include "editor/mapping/legato_menus.h"
#include "editor/menus/menu_review.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "gui/frame.h"

namespace alternate_page_editor_tests {

using namespace update_test;
using VST::quendel::alternate_options;
using VST::quendel::alternate_text_edit;
using VST::quendel::legato_section_edit_select;
using VST::quendel::legato_text_edit;
using VST::quendel::step_edit;

class AlternatePageInEditor : public ::testing::Test, public update_editor {
protected:
    void SetUp() override {
        layer = add_layer();
        ASSERT_TRUE(open());
        editor->main_view->set_page(3);
        dispatch(effEditIdle);
    }
    alternate_options& alternates() {
        return *dynamic_cast<alternate_options*>(control<VST::Controls::dynamic_option_menu_ex>(-82)->get_menu());
    }
    legato_section_edit_select& legatos() {
        return *dynamic_cast<legato_section_edit_select*>(
            control<VST::Controls::dynamic_option_menu_ex>(-105)->get_menu());
    }
    alternate_text_edit* alternate_field() { return control<alternate_text_edit>(-83); }
    legato_text_edit* legato_field() { return control<legato_text_edit>(-275); }
    platform::gui::CView* focus() { return editor->getFrame()->getFocusView(); }
    dsp::sampler::alternate* selected() { return layer->find_alternate(layer->get_selected_alternate()); }
    // The mixer channel of the alternate's own section, as the mixer page would have made it.
    void add_channel(int32_t section) {
        project& p = current();
        const int32_t set = p.get_selected_multi_index();
        p.get_mixer().add_channel(std::make_unique<dsp::mixer::channel>(
            dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{set, layer->get_id(), section},
            dsp::mixer::channel::output_stereo, 0, "old", layer->get_output_configuration()));
    }
    std::string channel_name(int32_t section) {
        project& p = current();
        const dsp::mixer::channel* c =
            p.get_mixer().find_layer_channel(p.get_selected_multi_index(), layer->get_id(), section);
        return c ? c->get_name() : "<none>";
    }
    void type(const std::string& s) {
        for (char c : s) driver.key(static_cast<unsigned char>(c));
    }

    layer_audio* layer = nullptr;
};

TEST_F(AlternatePageInEditor, ANewAlternatesNameIsTypedOverAndRenamesItsSectionAndChannel) {
    alternates().run(alternate_options::command_create, 0);
    alternate_text_edit* field = alternate_field();
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(focus(), field);
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(field->mode, 1);
    EXPECT_EQ(field->get_text(), "untitled new alternate 1");
    EXPECT_EQ(field->selection_start, 0);
    EXPECT_EQ(field->selection_end, int32_t(field->get_text().size()));
    const int32_t own = selected()->own_section_id;
    add_channel(own);

    type("pads");
    driver.key(13, VKEY_RETURN);
    EXPECT_EQ(selected()->get_name(), "pads");
    EXPECT_EQ(layer->find_section(own)->get_name(), "pads");
    EXPECT_EQ(channel_name(own), project::make_section_channel_name(current().get_selected_multi_index(),
                                                                    layer->get_id(), "pads"));
    EXPECT_EQ(field->mode, 0);
    EXPECT_EQ(focus(), nullptr);
    // The menu lists the new name.
    alternates().prepare(nullptr, {});
    bool listed = false;
    for (auto* n = alternates().items().first(); n; n = alternates().items().next_of(n))
        listed = listed || n->get()->label == "pads";
    EXPECT_TRUE(listed);
}

TEST_F(AlternatePageInEditor, EscapeAndAnUnchangedCommitRenameNothing) {
    alternates().run(alternate_options::command_create, 0);
    const int32_t own = selected()->own_section_id;
    add_channel(own);
    type("zzz");
    driver.key(27, VKEY_ESCAPE);
    EXPECT_EQ(selected()->get_name(), "untitled new alternate 1");
    EXPECT_EQ(alternate_field()->mode, 0);
    EXPECT_EQ(channel_name(own), "old");
    // A rename that ends with the same text: no rename at all.
    alternates().run(alternate_options::command_rename, 0);
    EXPECT_EQ(alternate_field()->mode, 2);
    EXPECT_EQ(focus(), alternate_field());
    driver.key(13, VKEY_RETURN);
    EXPECT_EQ(channel_name(own), "old");
    EXPECT_EQ(alternate_field()->mode, 0);
}

TEST_F(AlternatePageInEditor, WithoutASelectedAlternateTheFieldTakesNoClick) {
    alternate_text_edit* field = alternate_field();
    ASSERT_EQ(layer->get_selected_alternate(), 0);
    const platform::gui::CRect r = field->getFrameRect();
    driver.advance_ms(1000);
    driver.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    driver.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_NE(focus(), field);
    EXPECT_EQ(field->mode, 0);
    EXPECT_FALSE(field->editing);
    type("x");
    EXPECT_EQ(field->get_text(), "edit me");
}

TEST_F(AlternatePageInEditor, ALegatoEntrysNameOpensAtCreationAndRenamesOnReturn) {
    legatos().run(legato_section_edit_select::command_create, 0);
    legato_text_edit* field = legato_field();
    const int32_t id = layer->get_selected_legato();
    ASSERT_NE(id, 0);
    EXPECT_EQ(focus(), field);
    EXPECT_EQ(field->mode, 1);
    EXPECT_EQ(field->get_text(), "untitled new legato 1");
    type("slur");
    driver.key(13, VKEY_RETURN);
    EXPECT_EQ(layer->find_legato_entry(id)->get_name(), "slur");
    EXPECT_EQ(field->mode, 0);
}

// A load or a replacement: every view of the page lets go of the layer, and a name being
// typed ends without a rename.
TEST_F(AlternatePageInEditor, ALoadOrAReplacementDetachesThePageAndCommitsNoName) {
    for (const int32_t id : {0x10023, 0x10025}) {
        SCOPED_TRACE(id);
        alternates().run(alternate_options::command_create, 0);
        const std::string name = selected()->get_name();
        type("lost");
        editor->message(id, nullptr);
        EXPECT_EQ(selected()->get_name(), name);
        EXPECT_EQ(alternate_field()->layer, nullptr);
        EXPECT_EQ(alternate_field()->mode, 0);
        EXPECT_FALSE(alternate_field()->editing);
        EXPECT_EQ(legato_field()->layer, nullptr);
        EXPECT_NE(focus(), alternate_field());
        for (int32_t tag : {-86, -87}) {
            step_edit* list = control<step_edit>(tag);
            EXPECT_EQ(list->layer, nullptr);
            EXPECT_EQ(dynamic_cast<VST::quendel::alternates_section_select*>(list->section_select.get())->layer,
                      nullptr);
        }
        for (int32_t entry : {102, 103})
            EXPECT_EQ(dynamic_cast<VST::quendel::alternate_position*>(editor->controls[std::size_t(entry)])->layer,
                      nullptr);
        EXPECT_EQ(alternates().layer, nullptr);
        EXPECT_EQ(legatos().layer, nullptr);
        // The load ends: everything shows the layer again.
        editor->message(id + 1, nullptr);
        dispatch(effEditIdle);
        EXPECT_EQ(alternates().layer, layer);
        EXPECT_EQ(control<step_edit>(-86)->layer, layer);
    }
}

// The page with both step lists filled, one step off, the counter list off, a position mark
// and the section menu of a step open.
TEST_F(AlternatePageInEditor, ReviewPicturesOfTheStepListsAndTheSectionMenu) {
    std::vector<int32_t> ids;
    for (const char* name : {"pads", "keys", "strings", "brass soft", "brass loud"}) {
        dsp::sampler::keygroup_settings settings;
        settings.name = name;
        ids.push_back(layer->add_keygroup(std::make_unique<keygroup>(settings)));
    }
    alternates().run(alternate_options::command_create, 0);
    driver.key(13, VKEY_RETURN);
    dsp::sampler::alternate& a = *selected();
    for (std::size_t i = 0; i < 4; ++i) a.main_slots[i].section_id = ids[i];
    a.main_slots[2].flags = dsp::sampler::alternate_slot::flag_off;
    a.main_slots[6].section_id = 9999;
    a.counter_slots[0].section_id = ids[4];
    a.counter_slots[1].section_id = ids[1];
    a.edited_main_step = 3;
    layer->refresh_sections();
    ASSERT_NE(a.select_section(0, 60, 100), nullptr);
    a.advance_timers(4410);
    ASSERT_NE(a.select_section(0, 60, 100), nullptr);
    editor->message(0x10012, nullptr);
    for (int i = 0; i < 3; ++i) {
        driver.advance_ms(100);
        dispatch(effEditIdle);
    }
    driver.render();
    EXPECT_TRUE(driver.save_png(menu_review::path("mapping", "alternates_page_steps.png")));

    // The fourth step's menu, as a click opens it below the row.
    step_edit* list = control<step_edit>(-86);
    const platform::gui::CRect r = list->getFrameRect();
    driver.advance_ms(1000);
    driver.click(r.left + 40, r.top + 3 * 20 + 10);
    ASSERT_FALSE(ui.menus_asked().empty());
    EXPECT_EQ(a.edited_main_step, 3);
    EXPECT_EQ(menu_review::save_open(ui.menus_asked().back(), {5}, platform::gui::CRect(0, 0, 400, 300),
                                     menu_review::path("mapping", "alternates_section_menu_open.png")),
              1u);
}

} // namespace alternate_page_editor_tests
