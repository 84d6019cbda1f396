// The browser page's controls from the editor's browser information, on the standard editor:
// which type's controls are shown, the import-layout menu and its one rebuild, the key menu's
// layouts, the navigation buttons, the preview level, the full update's steps and the event
// of the browser lists, and a type outside 0 to 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "browser_rows_fixture.h"
#include "controls/option_menu_control.h"
#include "editor/core/main_view.h"
#include "editor/menus/browser_import_menu.h"
#include "engine/project/project.h"

namespace update_browser_tests {

using namespace browser_rows_test;
using info_type = quendel::global_obl_browser_info;

class BrowserControls : public ::testing::Test, public browser_rows_editor {
protected:
    BrowserControls() { EXPECT_TRUE(open()); }
    void show_type(int32_t type) {
        browser().browser_type = type;
        editor->update_browser_controls();
    }
    VST::quendel::browser_import_menu* layouts() {
        auto* c = control<VST::Controls::dynamic_option_menu_ex>(-560);
        return c ? dynamic_cast<VST::quendel::browser_import_menu*>(c->get_menu()) : nullptr;
    }
};

TEST_F(BrowserControls, EachTypeShowsItsOwnControls) {
    // Every tag the update shows or hides, and which of them each type shows.
    const std::vector<int32_t> switched = {-548, -549, -571, -582, -550, -551, -569, -583, -588, -552,
                                           -553, -568, -584, -554, -555, -567, -585, -556, -557, -570,
                                           -586, -558, -559, -572, -587, -560, -562, -579, -565, -566,
                                           -580, -581, -602, -603, -604, -605, -606, -541, -542};
    const struct {
        int32_t type;
        int32_t tab;
        std::set<int32_t> shown;
    } rows[] = {
        {info_type::type_layers, -534, {-550, -551, -569, -583, -588, -579, -603, -604, -605, -606}},
        {info_type::type_layer_sets, -533, {-552, -553, -568, -584, -588, -579, -603, -604, -605, -606}},
        {info_type::type_projects, -532, {-554, -555, -567, -585, -579, -603, -604, -605, -606}},
        {info_type::type_sections, -535, {-556, -557, -570, -586, -579, -603, -604, -605, -606}},
        {info_type::type_audio_files, -537, {-548, -549, -571, -582, -560, -562, -565, -580, -581, -542}},
        {info_type::type_midi_files,
         -536,
         {-558, -559, -572, -587, -560, -562, -566, -580, -581, -602, -542}},
    };
    for (const auto& r : rows) {
        // The option switch's own value does not keep it on screen.
        control<platform::gui::CControl>(-541)->setValue(1.0f);
        show_type(r.type);
        for (int32_t tag : switched)
            EXPECT_EQ(shown(tag), r.shown.count(tag) == 1) << r.type << " " << tag;
        for (int32_t tab : {-532, -533, -534, -535, -536, -537})
            EXPECT_EQ(value(tab), tab == r.tab ? 1.0f : 0.0f) << r.type << " " << tab;
        EXPECT_EQ(text(-547), "/") << r.type;
    }
}

TEST_F(BrowserControls, TheMidiTypeRebuildsTheLayoutMenuOnceAndTheKeyMenuFollowsTheAudioLayout) {
    VST::quendel::browser_import_menu* menu = layouts();
    ASSERT_NE(menu, nullptr);
    const auto first_item = [menu] { return menu->items().first(); };
    show_type(info_type::type_audio_files);
    EXPECT_FALSE(menu->chromatic_only);
    const auto* audio_items = first_item();
    show_type(info_type::type_midi_files);
    EXPECT_TRUE(menu->chromatic_only);
    const auto* midi_items = first_item();
    EXPECT_NE(midi_items, audio_items);
    show_type(info_type::type_midi_files);
    EXPECT_EQ(first_item(), midi_items) << "a second update with the MIDI files rebuilt the items";
    EXPECT_TRUE(shown(-561));

    // The audio layouts that place files from a key offer the key menu; a layout the menu
    // does not hold leaves the item chosen before.
    const struct {
        int32_t layout;
        bool key_menu;
        const char* text;
    } layouts_and_keys[] = {
        {0x321, true, "chromatic black keys"},
        {800, true, "chromatic black keys"},
        {0x201, false, "multi key"},
        {700, false, "multi key"},
        {1280, false, "multi key"},
        {0x402, true, "one key, 1st vel on top"},
    };
    for (const auto& r : layouts_and_keys) {
        browser().audio.import_layout = r.layout;
        show_type(info_type::type_audio_files);
        EXPECT_EQ(shown(-561), r.key_menu) << r.layout;
        EXPECT_EQ(menu->get_text(), r.text) << r.layout;
    }
    show_type(info_type::type_layers);
    EXPECT_FALSE(shown(-561));
}

TEST_F(BrowserControls, BackAndForwardFollowTheHistoryAndThePreviewLevelIsShownFrom0To1) {
    auto& layers = browser().layers;
    layers.history = {"/", "/a", "/a/b"};
    const struct {
        uint64_t position;
        bool back, forward;
    } positions[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& p : positions) {
        layers.history_index = p.position;
        show_type(info_type::type_layers);
        EXPECT_EQ(enabled(-540), p.back) << p.position;
        EXPECT_EQ(enabled(-564), p.forward) << p.position;
    }
    const struct {
        float normalized, db, shown;
    } levels[] = {{1.0f, 0.0f, 1.0f}, {0.0f, -120.0f, 0.0f}, {0.5f, -60.0f, 0.5f}};
    for (const auto& l : levels) {
        current().set_preview_volume_normalized(l.normalized);
        ASSERT_FLOAT_EQ(current().get_preview_volume().get_db(), l.db);
        show_type(info_type::type_audio_files);
        EXPECT_FLOAT_EQ(value(-565), l.shown) << l.db;
    }
}

TEST_F(BrowserControls, ThePathSearchAndOptionsOfTheShownType) {
    browser().audio.headline_path = "/user/drums";
    browser().audio.search_string = "kick";
    browser().audio.auto_preview = false;
    browser().midi_files.auto_preview = true;
    browser().midi_files.preview_at_file_tempo = true;
    browser().midi_files.preview_at_file_tempo = false;
    show_type(info_type::type_audio_files);
    EXPECT_EQ(text(-547), "/user/drums");
    EXPECT_EQ(text(-545), "kick");
    EXPECT_EQ(value(-542), 0.0f);
    EXPECT_EQ(value(-566), 0.0f);
    browser().midi_files.preview_at_file_tempo = true;
    show_type(info_type::type_midi_files);
    EXPECT_EQ(text(-547), "/");
    EXPECT_EQ(text(-545), "");
    EXPECT_EQ(value(-542), 1.0f);
    EXPECT_EQ(value(-566), 1.0f);
}

// The search field reports what is typed after a pause, and the page's refresh that follows
// leaves the edit going: the keys after the pause are the field's, the search grows, the text
// enters the recent searches after typing settles, and Return ends the edit.
TEST_F(BrowserControls, TypingGoesOnAfterTheSearchFieldsReport) {
    editor->main_view->set_page(5);
    show_type(info_type::type_layers);
    dispatch(effEditIdle);
    auto* field = control<VST::Controls::text_edit>(-545);
    ASSERT_NE(field, nullptr);
    const CRect r = field->getFrameRect();
    driver.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const auto type = [&](const std::string& keys) {
        for (char k : keys) EXPECT_EQ(driver.key(k), 1) << "the field takes " << k;
    };
    const auto pause = [&](int32_t ms) {
        driver.advance_ms(ms);
        driver.idle();
    };
    type("bow");
    pause(400);
    EXPECT_EQ(browser().get_search_string(), "bow");
    EXPECT_TRUE(field->editing);
    type("ed");
    pause(400);
    EXPECT_EQ(browser().get_search_string(), "bowed");
    EXPECT_EQ(field->get_text(), "bowed");
    EXPECT_TRUE(browser().get_recent_searches().empty());
    pause(2100);
    EXPECT_EQ(browser().get_recent_searches(), std::vector<std::string>{"bowed"});
    type(" strings");
    driver.key(13, VKEY_RETURN);
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(browser().get_search_string(), "bowed strings");
    EXPECT_EQ(browser().get_recent_searches(), (std::vector<std::string>{"bowed strings", "bowed"}));
}

// The factory content here has no folder of the kind: the browser's root holds the user's
// folders all the same, and the browser page's "Back" and the mapping page's root button go
// back to it from a folder.
TEST_F(BrowserControls, BackAndTheMappingRootReturnToTheRootWithoutAFactoryFolder) {
    const std::string home = plugin->get_global_data().get_file_access().get_file_reference_for_url("com.files.home").get_path();
    tmp.file(home.substr(tmp.path().size() + 1) + "/layers/Keys/piano.qwil", "not read");
    write_audio("drums/kick.wav", short_wav());
    ASSERT_FALSE(std::filesystem::exists(tmp / "content/layers"));
    ASSERT_FALSE(std::filesystem::exists(tmp / "content/audio"));
    // Into the first folder of the browser's rows, as a double click on it goes.
    const auto into_first_folder = [](auto& info) {
        info.reset_home_tree();
        EXPECT_TRUE(browser_test::wait_idle(info));
        info.rebuild_visible_list();
        std::vector<typename std::remove_reference_t<decltype(info)>::info_type> rows;
        info.get_visible_list(rows);
        const auto folder = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.is_folder(); });
        if (folder == rows.end()) return std::string();
        info.open_path(folder->tree_path());
        return info.current_path;
    };
    const std::string layers_folder = into_first_folder(browser().layers);
    ASSERT_NE(layers_folder, "/");
    ASSERT_FALSE(layers_folder.empty());
    show_type(info_type::type_layers);
    press(-540);
    EXPECT_EQ(browser().layers.current_path, "/");
    EXPECT_EQ(browser().layers.history_index, 0u);

    // The mapping page's rows work on the selected layer; no volume of the machine is listed.
    add_layer();
    quendel::audio_browser_info& mapping = *editor->mapping_browser_info;
    mapping.mount_table = "/nothing /nothing tmpfs rw 0 0\n";
    const std::string audio_folder = into_first_folder(mapping);
    ASSERT_NE(audio_folder, "/");
    ASSERT_FALSE(audio_folder.empty());
    press(-400);
    EXPECT_EQ(mapping.current_path, "/");
}

TEST_F(BrowserControls, ATypeOutside0To5GivesOneAlertAndChangesNothing) {
    show_type(info_type::type_audio_files);
    browser().browser_type = 6;
    // Through the dispatcher, as a search change brings it.
    change(-544, 0.0f);
    ASSERT_EQ(alert_count(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message,
              "global_obl_browser_info.get_cur_file_path_name() browser type not valid!");
    EXPECT_TRUE(shown(-548));
    EXPECT_EQ(value(-537), 1.0f);
}

TEST_F(BrowserControls, TheListsEventAndTheFullUpdateRunIt) {
    browser().browser_type = info_type::type_sections;
    editor->message(0x10038, nullptr);
    EXPECT_TRUE(shown(-556));
    EXPECT_FALSE(shown(-550));
    browser().browser_type = info_type::type_projects;
    editor->full_gui_update();
    EXPECT_TRUE(shown(-554));
    EXPECT_EQ(value(-532), 1.0f);
}

TEST_F(BrowserControls, APluginLayerMovesTheFileAndSectionTypesToTheLayers) {
    const struct {
        bool plugin;
        int32_t type, after;
    } rows[] = {
        {true, info_type::type_sections, info_type::type_layers},
        {true, info_type::type_audio_files, info_type::type_layers},
        {true, info_type::type_midi_files, info_type::type_layers},
        {true, info_type::type_projects, info_type::type_projects},
        {false, info_type::type_audio_files, info_type::type_audio_files},
    };
    layer_audio* sample_layer = add_layer();
    layer_audio* plugin_layer = add_plugin_layer();
    for (const auto& r : rows) {
        current().get_selected_multi().deselect_all_layers();
        (r.plugin ? plugin_layer : sample_layer)->set_selected(true);
        browser().browser_type = r.type;
        editor->full_gui_update();
        EXPECT_EQ(browser().browser_type, r.after) << r.plugin << " " << r.type;
        // The page shows the type the browser is left on.
        EXPECT_EQ(shown(-550), r.after == info_type::type_layers) << r.type;
        EXPECT_EQ(shown(-537), !r.plugin);
    }
}

// The page as the update leaves it for each file browser and the layers, in the tall window:
// written to build/review/editor/browser/.
TEST_F(BrowserControls, ReviewPicturesOfThePageAfterItsUpdate) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/browser";
    std::filesystem::create_directories(folder);
    editor->main_view->set_page(5);
    const struct {
        int32_t type;
        const char* name;
    } pages[] = {{info_type::type_layers, "layers"},
                 {info_type::type_audio_files, "audio_files"},
                 {info_type::type_midi_files, "midi_files"}};
    for (const auto& p : pages) {
        show_type(p.type);
        dispatch(effEditIdle);
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + "/updated_page_" + p.name + ".png")) << p.name;
    }
}

} // namespace update_browser_tests
