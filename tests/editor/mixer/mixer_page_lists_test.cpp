// The mixer page's lists, the settings page's library list and its surround output menus in
// the standard editor: where the construction puts them, what the full update attaches, the
// clicks through the window, the library list's check boxes written to "libraries.xml", the
// surround menus over the project's mixer, and the review pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <array>
#include <algorithm>
#include <cmath>

#include "editor/core/construction_test_support.h"
#include "menu_responder.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/core/construct_mixer_page.h"
#include "editor/core/construct_settings_page.h"
#include "editor/mixer/avail_libraries_display_edit.h"
#include "editor/mixer/mixer_channels_display_edit.h"
#include "editor/mixer/surround_output.h"
#include "engine/mixer/mixer.h"
#include "engine/project/project.h"
#include "plugin/global_data.h"
#include "plugin/oberlune_libraries.h"

namespace mixer_page_list_tests {

using namespace construction_test;
using namespace VST::quendel;
using dsp::sampler::audio_channel_info;
using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

class MixerPageLists : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* entry(int32_t n) const {
        return dynamic_cast<T*>(editor->controls.at(size_t(n)));
    }
    dsp::mixer::mixer& mixer() { return current().get_mixer(); }
    void show_page_6() {
        current().set_edit_page(6);
        editor->full_gui_update();
        dispatch(effEditIdle);
        driver.render();
    }
    quendel::settings::oberlune_libraries& libraries() { return plugin->get_global_data().get_libraries(); }
    static std::string review_folder() {
        const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/mixer";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(MixerPageLists, TheConstructionPutsTheListsAtTheirEntries) {
    ASSERT_TRUE(open());
    auto* channels = entry<mixer_channels_display_edit>(260);
    auto* groups = entry<mixer_groups_edit_view>(261);
    auto* selection = entry<mixer_selected_channels_display_edit>(328);
    auto* libraries_view = entry<avail_libraries_display_edit>(816);
    ASSERT_TRUE(channels && groups && selection && libraries_view);
    EXPECT_EQ(channels->getParentView(), editor->mixer_upper_panel);
    EXPECT_EQ(groups->getParentView(), editor->mixer_upper_panel);
    EXPECT_EQ(libraries_view->getParentView(), editor->settings_tab_e);
    EXPECT_EQ(editor->library_list, libraries_view);
    EXPECT_EQ(channels->getViewSize(), CRect(289, 3, 568, 169));
    EXPECT_EQ(groups->getViewSize(), CRect(5, 3, 283, 169));
    EXPECT_EQ(selection->getViewSize(), CRect(11, 30, 311, 218));
    EXPECT_EQ(libraries_view->getViewSize(), CRect(12, 58, 561, 504));
    // The layout button lives in the channel list and stands at 315.
    auto* button = entry<VST::Controls::CVSTOnOffButton>(315);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, channels->get_layout_button());
    EXPECT_EQ(button->getParentView(), channels);
    EXPECT_EQ(button->getTag(), -315);
    EXPECT_EQ(button->getViewSize(), CRect(209, 0, 279, 15));
    EXPECT_EQ(channels->get_midi_input_menu()->getTag(), -418);
    // Each child of the group list in hit order: the bar, the rows, the menu, the name field.
    const std::vector<platform::gui::CView*> children = groups->children();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[2]->getViewSize(), CRect(0, 0, 77, 15));
    EXPECT_EQ(children[3]->getViewSize(), CRect(80, 1, 278, 14));
    EXPECT_EQ(groups->get_display().getViewSize(), mixer_page::list_rows_rect);
    // No mixer before the first full update.
    EXPECT_EQ(groups->get_mixer(), nullptr);
    editor->full_gui_update();
    EXPECT_EQ(groups->get_mixer(), &mixer());
    EXPECT_EQ(channels->get_mixer(), &mixer());
    EXPECT_EQ(selection->get_mixer(), &mixer());
    EXPECT_EQ(groups->get_menu().get_mixer(), &mixer());
    EXPECT_EQ(groups->get_name_field().get_mixer(), &mixer());
    // The project about to go: every list and menu let go of its mixer.
    editor->message(0x1002A, nullptr);
    EXPECT_EQ(groups->get_mixer(), nullptr);
    EXPECT_EQ(channels->get_menu().get_mixer(), nullptr);
    EXPECT_EQ(groups->get_name_field().get_mixer(), nullptr);
}

// The contrast of two colours, as the web's accessibility guidelines measure it (1 to 21).
double contrast(const CColor& a, const CColor& b) {
    const auto luminance = [](const CColor& c) {
        const auto linear = [](uint8_t v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The group-name field types in the list's own colours: pale grey (12, 2) on the list's dark
// ground, a selection in the list's grey (17, 2) on that pale grey; the palette's (7, 2) with
// white, which the construction table gives, would select near-white on white on this skin.
// The naming lasts through the editor's idle passes.
TEST_F(MixerPageLists, TheGroupNameFieldTypesInTheListsColours) {
    add_layer();
    ASSERT_TRUE(open());
    show_page_6();
    auto* groups = entry<mixer_groups_edit_view>(261);
    ASSERT_NE(groups, nullptr);
    const mixer_group_text_edit& field = groups->get_name_field();
    EXPECT_EQ(field.text_color, palette_12_2);
    EXPECT_EQ(field.background_color, palette_17_2);
    // A selection shows the same two the other way round.
    EXPECT_EQ(field.selected_text_color, palette_17_2);
    EXPECT_EQ(field.selection_color, palette_12_2);
    EXPECT_GT(contrast(field.text_color, field.background_color), 2.0);
    EXPECT_LT(contrast(palette_7_2, CColor{255, 255, 255, 255}), 1.5) << "the reason for the colours holds no more";
    // Naming a group, through the idle passes that follow: the new name stands selected, pale
    // grey under the list's grey, on the list's dark ground.
    groups->get_menu().run({mixer_groups_options::create, 0});
    for (int i = 0; i < 3; ++i) dispatch(effEditIdle);
    ASSERT_TRUE(field.is_editing());
    EXPECT_EQ(field.selection_start, 0);
    EXPECT_EQ(field.selection_end, int32_t(field.get_text().size()));
    driver.render();
    CRect r = field.getViewSize();
    r.offset(groups->getFrameRect().left, groups->getFrameRect().top);
    EXPECT_EQ(driver.pixel(r.left + 3, r.top + 2), palette_12_2);
    EXPECT_TRUE(driver.save_png(review_folder() + "/mixer_group_naming_field.png"));
}

// Through the window: a click on a channel row hides the channel; the groups menu makes a
// group whose naming the next click on a row ends.
TEST_F(MixerPageLists, ClicksThroughTheWindowReachTheMixer) {
    add_layer();
    ASSERT_TRUE(open());
    show_page_6();
    auto* channels = entry<mixer_channels_display_edit>(260);
    const CRect rows = channels->get_display().getFrameRect();
    const int32_t first_id = channels->get_display().read_rows().at(0).id;
    driver.click(rows.left + 40, rows.top + 5);
    {
        hold h(mixer().get_lock());
        EXPECT_NE(mixer().find_channel_held(first_id)->get_flags() & mixer_channel_hidden, 0);
    }
    auto* groups = entry<mixer_groups_edit_view>(261);
    groups->get_menu().run({mixer_groups_options::create, 0});
    EXPECT_TRUE(groups->get_name_field().is_editing());
    const CRect group_rows = groups->get_display().getFrameRect();
    driver.click(group_rows.left + 40, group_rows.top + 5);
    EXPECT_FALSE(groups->get_name_field().is_editing());
    dispatch(effEditIdle);
    driver.render();
    EXPECT_TRUE(driver.save_png(review_folder() + "/mixer_lists.png"));
}

// The menus pop up from their controls in the window and act on the page's mixer.
TEST_F(MixerPageLists, TheGroupsAndShowMenusPopUpFromTheirControls) {
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end answers(responder);
    add_layer();
    const int32_t bus = mixer().add_bus(audio_channel_info(1));
    ASSERT_TRUE(open());
    show_page_6();
    auto* channels = entry<mixer_channels_display_edit>(260);
    auto* groups = entry<mixer_groups_edit_view>(261);
    const CRect show_at = channels->getFrameRect();
    responder.choose("hide busses");
    driver.click(show_at.left + 20, show_at.top + 5);
    {
        hold h(mixer().get_lock());
        EXPECT_NE(mixer().find_channel_held(bus)->get_flags() & mixer_channel_hidden, 0);
    }
    EXPECT_NE(responder.last_menu().find("show only group"), std::string::npos) << responder.last_menu();
    // The groups menu makes a group and starts its naming; typing and Return name it.
    const CRect groups_at = groups->getFrameRect();
    responder.choose("create new group");
    driver.click(groups_at.left + 20, groups_at.top + 5);
    const int32_t id = mixer().get_groups().get_last_id();
    ASSERT_NE(mixer().get_groups().find(id), nullptr);
    EXPECT_TRUE(groups->get_name_field().is_editing());
    for (char c : std::string("horns")) driver.key(static_cast<unsigned char>(c));
    driver.key(0, VKEY_RETURN);
    EXPECT_EQ(mixer().get_groups().find(id)->name, "horns");
    // Deleting asks first.
    responder.queue_alert_answer(0);
    responder.choose("delete group / horns");
    driver.click(groups_at.left + 20, groups_at.top + 5);
    EXPECT_EQ(mixer().get_groups().find(id), nullptr);
    EXPECT_TRUE(responder.unresolved().empty());
}

// The upper panel and the selection list with a mixer of several kinds, groups and a selection.
TEST_F(MixerPageLists, ReviewPictureOfTheListsWithGroupsAndASelection) {
    add_layer();
    add_layer(false);
    mixer().add_bus(audio_channel_info(1));
    mixer().add_custom_channel(audio_channel_info(0));
    {
        hold h(mixer().get_lock());
        mixer().get_groups().append({"drums", 0, {}, 1});
        mixer().get_groups().append({"strings", 0, {}, 0});
        int i = 0;
        mixer().for_each_channel_held([&](dsp::mixer::channel& c) {
            if (i++ % 2 == 0) c.set_flags(c.get_flags() | dsp::mixer::channel::flag_selected);
        });
    }
    ASSERT_TRUE(open());
    show_page_6();
    auto* channels = entry<mixer_channels_display_edit>(260);
    EXPECT_GE(channels->get_display().read_rows().size(), 4u);
    EXPECT_TRUE(driver.save_png(review_folder() + "/mixer_upper_panel.png"));
    // The other layout shows the page's left panel with the selected channels.
    current().get_selected_multi().deselect_all_layers();
    dsp::sampler::layer_audio* wide = add_layer();
    wide->set_flags(0x20);
    show_page_6();
    EXPECT_TRUE(driver.save_png(review_folder() + "/mixer_selected_channels.png"));
    // A group being named.
    auto* groups = entry<mixer_groups_edit_view>(261);
    groups->get_menu().run({mixer_groups_options::create, 0});
    dispatch(effEditIdle);
    driver.render();
    EXPECT_TRUE(driver.save_png(review_folder() + "/mixer_group_naming.png"));
    // The show menu's items as they would pop up.
    channels->get_menu().prepare(nullptr, CPoint());
    EXPECT_EQ(channels->get_menu().items().size(), 14u);
}

// The library list: rows from the list, the check-box column writes the file, clicks choose.
TEST_F(MixerPageLists, TheLibraryListSwitchesLibrariesAndWritesTheirFile) {
    const std::string a = tmp.folder("libs/Alpha");
    const std::string b = tmp.folder("libs/Beta");
    std::string list("<libraries version=\"1\"><library name=\"Alpha\" vendor=\"Holvo\" location=\"");
    list.append(a).append("\"/><library name=\"Beta\" vendor=\"Holvo\" location=\"").append(b);
    libraries().read_text(list +
                          "\" active=\"no\"/><library name=\"Gone\" location=\"/nowhere/at/all\"/></libraries>");
    ASSERT_TRUE(open());
    auto* view = entry<avail_libraries_display_edit>(816);
    avail_libraries_display& d = view->get_libraries_display();
    std::vector<mixer_list_row> rows = d.read_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].active);
    EXPECT_FALSE(rows[1].active);
    EXPECT_TRUE(rows[2].missing);
    const CPoint origin(view->getViewSize().left, view->getViewSize().top);
    const auto click = [&](int32_t row, CCoord x, int32_t buttons = platform::gui::kLButton) {
        CPoint p(origin.x + x, origin.y + 14 * row + 5);
        view->onMouseDown(p, buttons);
        view->onMouseUp(p, buttons);
    };
    click(1, 5);  // Beta's check box
    EXPECT_EQ(libraries().get_libraries()[1].state & 1u, 1u);
    std::ifstream in(std::filesystem::path(tmp.folder("prefs")) / "libraries.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Beta"), std::string::npos);
    EXPECT_EQ(text.str().find("active=\"no\""), std::string::npos) << text.str();
    // Choosing: plain takes one, Command adds, a click past the rows clears.
    click(0, 100);
    click(2, 100, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_TRUE(libraries().is_selected(a));
    EXPECT_TRUE(libraries().is_selected("/nowhere/at/all"));
    click(1, 100);
    EXPECT_FALSE(libraries().is_selected(a));
    EXPECT_TRUE(libraries().is_selected(b));
    click(20, 100);
    EXPECT_FALSE(libraries().has_selected());
    // An entry whose location is empty: an empty row, and its check box switches the first
    // such entry.
    {
        quendel::settings::oberlune_libraries_secure_iterator it(libraries());
        it.advance();
        it->location.clear();
    }
    click(1, 5);
    EXPECT_EQ(libraries().get_libraries()[1].state & 1u, 0u);
    editor->main_view->set_page(7);
    const std::array tabs{editor->settings_tab_a, editor->settings_tab_b, editor->settings_tab_c,
                          editor->settings_tab_d, editor->settings_tab_e};
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->setVisible(i == 4);
    dispatch(effEditIdle);
    driver.render();
    EXPECT_TRUE(driver.save_png(review_folder() + "/settings_libraries.png"));
}

// The surround menus over the project's mixer.
TEST_F(MixerPageLists, TheSurroundMenuListsTheMonoOutputsAndWritesTheTable) {
    ASSERT_TRUE(open());
    dsp::mixer::mixer& m = mixer();
    surround_output menu(8, nullptr, &engine(), 2, 4);
    menu.prepare(nullptr, CPoint());
    std::vector<std::string> labels;
    for (auto* n = menu.items().first(); n; n = menu.items().next_of(n)) labels.push_back(n->get()->label);
    EXPECT_EQ(labels, (std::vector<std::string>{" off ", "---------", "1", "2", "3", "4", "5", "6", "7", "8"}));
    const auto choose = [&](const std::string& label) {
        for (auto* n = menu.items().first(); n; n = menu.items().next_of(n))
            if (n->get()->label == label) menu.item_selected(nullptr, n);
    };
    const auto checked = [&] {
        std::string out;
        for (auto* n = menu.items().first(); n; n = menu.items().next_of(n))
            if (n->get()->flags & platform::option_menu::checked) out += n->get()->label;
        return out;
    };
    choose("3");
    EXPECT_EQ(m.get_speaker_map(1, 4), 2);
    EXPECT_EQ(menu.get_text(), "3");
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(checked(), "3");
    choose(" off ");
    EXPECT_EQ(m.get_speaker_map(1, 4), -1);
    EXPECT_EQ(menu.get_text(), "off");
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(checked(), " off ");
    // From a project saved with more outputs: its number, no check.
    m.set_speaker_map(1, 4, 11);
    EXPECT_EQ(menu.get_text(), "12");
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(checked(), "");
    // No mono outputs: " off " and the separator only.
    surround_output none(0, nullptr, &engine(), 1, 0);
    none.prepare(nullptr, CPoint());
    EXPECT_EQ(none.items().size(), 2u);
    // A slot outside the three outputs reads "off" and writes nothing.
    surround_output outside(8, nullptr, &engine(), 4, 0);
    EXPECT_EQ(outside.get_text(), "off");
}

// The 27 controls of the settings page carry their menus, the first output's at 251 to 259.
TEST_F(MixerPageLists, TheSettingsPageCarriesTwentySevenSurroundMenus) {
    ASSERT_TRUE(open());
    const auto slot_of = [&](int32_t entry) -> surround_output* {
        auto* control = dynamic_cast<VST::Controls::vst_option_menu*>(editor->controls.at(size_t(entry)));
        return control ? dynamic_cast<surround_output*>(control->get_menu()) : nullptr;
    };
    const struct {
        int32_t entry, output, channel;
    } slots[] = {{251, 1, 0}, {259, 1, 8}, {454, 2, 0}, {461, 2, 7}, {522, 2, 8},
                 {462, 3, 0}, {469, 3, 7}, {523, 3, 8}};
    for (const auto& s : slots) {
        surround_output* menu = slot_of(s.entry);
        ASSERT_NE(menu, nullptr) << s.entry;
        EXPECT_EQ(menu->output, s.output) << s.entry;
        EXPECT_EQ(menu->channel, s.channel) << s.entry;
    }
    int menus = 0;
    for (int32_t e = 0; e < 991; ++e)
        if (slot_of(e)) ++menus;
    EXPECT_EQ(menus, 27);
}

// Tab C with the surround outputs shown, eight mono outputs and a few slots routed.
TEST_F(MixerPageLists, ReviewPictureOfTheSurroundRouting) {
    editor->settings.surround_mode = true;
    editor->settings.mono_outputs = 8;
    editor->settings.stereo_outputs = 1;
    ASSERT_TRUE(open());
    for (int32_t i = 0; i < 9; ++i) mixer().set_speaker_map(0, i, i < 6 ? i : -1);
    mixer().set_speaker_map(1, 0, 6);
    mixer().set_speaker_map(2, 2, 11);
    editor->main_view->set_page(7);
    const std::array tabs{editor->settings_tab_a, editor->settings_tab_b, editor->settings_tab_c,
                          editor->settings_tab_d, editor->settings_tab_e};
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->setVisible(i == 2);
    editor->update_surround_output_controls();
    dispatch(effEditIdle);
    driver.render();
    EXPECT_EQ(dynamic_cast<VST::Controls::vst_option_menu*>(editor->controls.at(252))->text, "2");
    EXPECT_EQ(dynamic_cast<VST::Controls::vst_option_menu*>(editor->controls.at(464))->text, "12");
    EXPECT_TRUE(driver.save_png(review_folder() + "/settings_surround_routing.png"));
}

} // namespace mixer_page_list_tests
