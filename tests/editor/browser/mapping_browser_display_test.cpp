// The mapping page's audio list over WAV files generated here: the "Info" summary by a table,
// the cells of files, unread files and folders, the display-mode menu that switches the column,
// the clicks (a double click steps into folders only, a right click auditions through the
// editor each time), and the recent layer searches the engine keeps.
#include "editor/browser/mapping_browser_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/files/wave_writer.h"
#include "browser_kinds_fixture.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/mapping_browser_menus.h"
#include "editor/int_menu_rows.h"

namespace {

using kinds_test::strings_list;
using quendel::mapping_browser_display;

std::string mapping_wav(uint32_t channels, uint32_t rate, uint32_t bits) {
    using namespace testing_support;
    return riff(chunk("fmt ", fmt_payload(1, channels, rate, bits)) +
                chunk("data", std::string(std::size_t(100) * channels * bits / 8, '\0')));
}

TEST(MappingInfoText, TheSummaryWithoutUnits) {
    const struct {
        int32_t channels, bits, rate;
        const char* text;
    } rows[] = {
        {2, 16, 44100, "2 ch. 16 bit 44.1"},
        {1, 24, 48000, "1 ch. 24 bit 48"},
        {2, 16, 22050, "2 ch. 16 bit 22.05"},
        {1, 8, 11025, "1 ch. 8 bit 11.025"},
        {6, 32, 192000, "6 ch. 32 bit 192"},
        {1, 16, 800, "1 ch. 16 bit 800"},
        {1, 16, 8005, "1 ch. 16 bit 8.005"},
    };
    for (const auto& r : rows) EXPECT_EQ(quendel::mapping_info_text(r.channels, r.bits, r.rate), r.text) << r.rate;
}

struct mapping_fixture : kinds_test::kinds_fixture {
    std::unique_ptr<quendel::audio_browser_info> info;
    VST::Controls::browser_display_config columns;
    mapping_browser_display* display = nullptr;
    strings_list auditioned;
    std::string audio(const std::string& relative) { return home("audio files/" + relative); }
    void write(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path(audio(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The user's audio folder opened, its rows shown.
    mapping_browser_display& make_display() {
        std::filesystem::create_directories(audio(""));
        info = std::make_unique<quendel::audio_browser_info>(files::filepath(tmp / "content"),
                                                              global().get_file_access(), global().get_libraries(),
                                                              engine());
        info->mount_table = "/nothing /nothing tmpfs rw 0 0\n";
        info->reset_home_tree();
        release_info = [this] { info.reset(); };
        settle(*info);
        VST::Controls::fill_browser_columns(columns, VST::Controls::browser_column_set::mapping_audio);
        listener.on_event = [this](int32_t id, void* data) {
            if (id == quendel::event_audition_file)
                auditioned.push_back(static_cast<quendel::filez::sample_url*>(data)->to_string());
        };
        int editor_object = 0;
        display = &show(new mapping_browser_display(platform::gui::CRect(0, 0, 298, 160), &listener, icons,
                                                    platform::gui::CPoint(), 0, platform::gui::test_font_name,
                                                    kinds_test::colours, 8, *info, engine(), &editor_object,
                                                    columns, false));
        info->toggle_folder(0);
        settle(*info);
        driver.idle();
        return *display;
    }
    std::string info_of(const std::string& name) {
        for (const auto& row : display->get_rows())
            if (row.item->name == name) return display->info_cell(row);
        return "no row " + name;
    }
    void click(platform::gui::CCoord y, int32_t buttons, int32_t gap_ms = 1000) {
        driver.advance_ms(gap_ms);
        driver.mouse_down(100, y, buttons);
        driver.mouse_up(100, y);
    }
};

TEST(MappingBrowserDisplay, TheInfoColumnSummarisesReadFilesAndTheMenuSwitchesIt) {
    mapping_fixture f;
    f.write("pad.wav", mapping_wav(2, 44100, 16));
    f.write("lead.wav", mapping_wav(1, 48000, 24));
    f.write("broken.wav", "RIFF....WAVEjunk");
    f.write("drums/kick.wav", mapping_wav(1, 44100, 16));
    mapping_browser_display& d = f.make_display();
    // An unread file is a row only in a search (below).
    EXPECT_EQ(browser_test::row_names(*f.info), (strings_list{"AUDIO FILES", "  drums", "  lead.wav", "  pad.wav"}));
    ASSERT_EQ(d.get_rows().size(), 4u);
    std::string name;
    d.get_item_name(d.get_rows()[3], name);
    EXPECT_EQ(name, "pad.wav") << "names keep their extension";
    EXPECT_EQ(f.info_of("pad.wav"), "2 ch. 16 bit 44.1");
    EXPECT_EQ(f.info_of("lead.wav"), "1 ch. 24 bit 48");
    EXPECT_EQ(f.info_of("drums"), "");
    EXPECT_EQ(f.info_of("AUDIO FILES"), "");

    quendel::audio_browser_display_mode mode(nullptr, f.info.get());
    EXPECT_EQ(mode.items().size(), 1u);
    editor_test::popup_frame menus;
    menus.responder.dismiss();
    mode.popup(menus.frame, {});
    EXPECT_EQ(menus.responder.last_menu(), "[x] audio file(s) information\n");
    menus.responder.choose("audio file(s) information");
    mode.popup(menus.frame, {});
    EXPECT_FALSE(f.info->show_details);
    EXPECT_EQ(f.info_of("pad.wav"), "");
    EXPECT_EQ(f.info_of("lead.wav"), "");
    menus.responder.dismiss();
    mode.popup(menus.frame, {});
    EXPECT_EQ(menus.responder.last_menu(), "[ ] audio file(s) information\n");
    menus.responder.choose("audio file(s) information");
    mode.popup(menus.frame, {});
    EXPECT_EQ(f.info_of("pad.wav"), "2 ch. 16 bit 44.1");

    // The header that could not be read: an empty cell.
    f.info->set_search_string("broken");
    f.settle(*f.info);
    f.driver.idle();
    EXPECT_EQ(f.info_of("broken.wav"), "");
    ASSERT_FALSE(d.get_rows().empty());
}

// Rows from y 0: the root, drums, then the files, 16 pixels each.
TEST(MappingBrowserDisplay, ClicksAuditionThroughTheEditorAndADoubleClickOnlyStepsIntoFolders) {
    mapping_fixture f;
    f.write("pad.wav", mapping_wav(2, 44100, 16));
    f.write("drums/kick.wav", mapping_wav(1, 44100, 16));
    mapping_browser_display& d = f.make_display();
    const std::string url = f.global().get_file_access().get_url_for_file(files::filepath(f.audio("pad.wav")));
    f.info->auto_preview = false;
    f.click(40, platform::gui::kLButton);  // selects only
    EXPECT_EQ(f.auditioned, strings_list{});
    f.click(40, platform::gui::kRButton);  // auditions; the editor stops it on the second
    f.click(40, platform::gui::kRButton);
    EXPECT_EQ(f.auditioned, (strings_list{url, url}));
    EXPECT_EQ(f.listener.events, (strings_list{"1002D", "1002D"}));
    f.info->auto_preview = true;
    f.click(40, platform::gui::kLButton);
    EXPECT_EQ(f.auditioned.size(), 3u);
    f.click(24, platform::gui::kRButton);  // a folder auditions nothing
    EXPECT_EQ(f.auditioned.size(), 3u);

    // A double click on a file: nothing but its first click's audition.
    f.listener.events.clear();
    f.info->auto_preview = false;
    f.click(40, platform::gui::kLButton);
    f.click(40, platform::gui::kLButton, 100);
    EXPECT_EQ(f.listener.events, strings_list{});
    EXPECT_TRUE(f.ui.alerts_asked().empty()) << "no import question";
    // On a folder: steps in and tells the editor.
    f.click(24, platform::gui::kLButton);
    f.click(24, platform::gui::kLButton, 100);
    EXPECT_EQ(f.listener.events, strings_list{"1002C"});
    f.settle(*f.info);
    EXPECT_NE(f.info->current_path.find("drums"), std::string::npos) << f.info->current_path;
    (void)d;
}

TEST(LayersRecentSearchs, TheTitleThenTheEnginesSearchesMostRecentFirst) {
    kinds_test::kinds_fixture f;
    sampler_engine& engine = f.engine();
    engine.set_search_text("pad");
    engine.set_search_text("bass");
    quendel::layers_recent_searchs menu(nullptr, &engine);
    editor_test::popup_frame menus;
    menus.responder.dismiss();
    menu.popup(menus.frame, {});
    EXPECT_EQ(menus.responder.last_menu(), "[ ] Recent Searches (disabled)\n[ ]   bass\n[ ]   pad\n");
    // The title cannot be chosen.
    menus.responder.choose("Recent Searches");
    EXPECT_FALSE(menu.popup(menus.frame, {}));
    EXPECT_EQ(engine.get_search_text(), "bass");
    // The most recent again: the list as it was; an older one to the front.
    menus.responder.choose("  bass");
    menu.popup(menus.frame, {});
    EXPECT_EQ(engine.get_recent_search_texts(), (strings_list{"bass", "pad"}));
    menus.responder.choose("  pad");
    menu.popup(menus.frame, {});
    EXPECT_EQ(engine.get_search_text(), "pad");
    EXPECT_EQ(engine.get_recent_search_texts(), (strings_list{"pad", "bass"}));
    // A 21st distinct search drops the oldest; the menu is built anew from the list.
    for (int i = 0; i < 18; ++i) engine.set_search_text("s" + std::to_string(i));
    EXPECT_EQ(engine.get_recent_search_texts().size(), 20u);
    engine.set_search_text("newest");
    menus.responder.dismiss();
    menu.popup(menus.frame, {});
    const std::string shown = menus.responder.last_menu();
    EXPECT_EQ(shown.find("  bass\n"), std::string::npos) << "the oldest went";
    EXPECT_EQ(shown.rfind("[ ]   pad\n"), shown.size() - std::string("[ ]   pad\n").size());
    EXPECT_EQ(shown.find("[ ]   newest\n"), std::string("[ ] Recent Searches (disabled)\n").size());
    EXPECT_EQ(engine.get_recent_search_texts().size(), 20u);
}

} // namespace
