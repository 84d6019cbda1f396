// The shared layer menu: its tree over temporary factory, library and user folders (dumped as
// the pop-up shows it), the refresh before each pop-up, and what its file items and its load,
// save, save as, clear, revert and rebuild commands do, with the scripted back-end answering
// the questions and dialogs.
#include "editor/mapping/layer_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/private_mounts.h"
#include "editor/menus/menu_review.h"
#include "gui/desktop_back_end.h"
#include "gui/modal_window.h"
#include "gui_support/menu_responder.h"
#include "vst/vst_interface.h"
#include "layer_options_fixture.h"

namespace layer_menu_test {

// ---- the tree ---------------------------------------------------------------------------------

TEST(LayerOptionsTree, TheTopLevelInOrderWithNothingListed) {
    fixture f;
    f.add_layer();
    f.make();
    EXPECT_EQ(f.shown(), "[ ] load\n-----\n[ ] save\n[ ] save as...\n[ ] save to my favorites...\n"
                         "[ ] save as midi program...\n-----\n[ ] clear\n[ ] revert to saved\n"
                         "[ ] recent layer(s) (disabled) >\n-----\n[ ] my favorites (disabled) >\n-----\n"
                         "[ ] VST Instruments >\n  [ ] refresh\n-----\n"
                         "[ ] midi programs (disabled) >\n-----\n[ ] options >\n  [ ] import audio files\n"
                         "  [ ] import midi files\n-----\n[ ] rebuild menu\n-----\n[ ] keep layer settings\n"
                         "[ ] keep custom control settings\n[x] show custom edit\n");
}

struct listing_case {
    const char* what;
    strings_list files;   // below home/layers
    strings_list folders; // below home/layers
    std::string filter;
    std::string expected; // the factory list's separator, the user list's separator, the user list
};

TEST(LayerOptionsTree, FolderListingsOfTheUserFolder) {
    const std::vector<listing_case> cases = {
        {"layer files, headers and separators; dot, text and favourites entries left out",
         {"Sub/Piano.qwil", "Sub/Strings (Ensembles).---", "Sub/Break.---", "Sub/.hidden.qwil", "Sub/notes.txt",
          "Sub/my favorites/Fav.qwil", "Sub/MIDI PROGRAMS/001 x.qwil", "Sub/Keys.SARO"},
         {},
         "",
         "-----\n[ ] Sub >\n  -----\n  [ ] Keys\n  [ ] Piano\n  [ ]  --- Ensembles ---  (disabled)\n"},
        {"empty parentheses make a separator", {"Sub/Empty ().---", "Sub/Pad.qwil"}, {}, "",
         "-----\n[ ] Sub >\n  -----\n  [ ] Pad\n"},
        {"an empty folder stays, disabled, without a filter", {"Sub/Piano.qwil"}, {"Empty"}, "",
         "-----\n[ ] Empty (disabled) >\n[ ] Sub >\n  [ ] Piano\n"},
        {"a filter removes the folders without a match, ignoring letter case",
         {"Sub/Piano.qwil", "Sub/Organ.qwil", "Other/Drums.qwil"}, {"Empty"}, "PIA",
         "-----\n[ ] Sub >\n  [ ] Piano\n"},
        {"the first level in name order, letter case ignored",
         {"organ/a.qwil", "Drums/a.qwil", "bass/a.qwil", "Cello.qwil"}, {}, "",
         "-----\n[ ] bass >\n  [ ] a\n[ ] Cello\n[ ] Drums >\n  [ ] a\n[ ] organ >\n  [ ] a\n"},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        f.add_layer();
        for (const std::string& name : c.files) f.file(std::string("home/layers/") + name);
        for (const std::string& name : c.folders) f.tmp.folder(std::string("home/layers/") + name);
        f.make(c.filter);
        EXPECT_EQ(f.layer_lists(), c.expected);
    }
}

TEST(LayerOptionsTree, FileItemsCarryTheirUrlsAndHeadersNone) {
    fixture f;
    f.add_layer();
    f.file("home/layers/Sub/Piano.qwil");
    f.file("home/layers/Sub/Strings (Ensembles).---");
    layer_options_ex& m = f.make();
    const auto* piano = platform::option_menu::find_item_if<VST::quendel::layer_item>(
        m, [](const VST::quendel::layer_item& d) { return d.url == "com.files.home/layers/Sub/Piano.qwil"; });
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(layer_options_ex::data_of(const_cast<platform::option_menu::node*>(piano))->id, 0);
    EXPECT_EQ(piano->get()->label, "Piano");
    const auto* header = platform::option_menu::find_item_if<VST::quendel::layer_item>(
        m, [](const VST::quendel::layer_item& d) { return d.url.find("Strings") != std::string::npos; });
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(layer_options_ex::data_of(const_cast<platform::option_menu::node*>(header))->id, -1);
}

TEST(LayerOptionsTree, FactoryAndLibraryListsSortTogetherTheLibrarysEqualNameFirst) {
    fixture f;
    f.add_layer();
    f.file("base/layers/Pads/Factory Pad.qwil");
    f.file("base/layers/Zither.qwil");
    f.file("libs/LibA/layers/Pads/Library Pad.qwil");
    f.file("libs/LibA/layers/Bells.qwil");
    f.file("libhome/LibA/layers/Mine.qwil");
    f.file("home/layers/Own.qwil");
    f.make();
    EXPECT_EQ(f.layer_lists(), "-----\n[ ] Bells\n[ ] Pads >\n  [ ] Library Pad\n[ ] Pads >\n  [ ] Factory Pad\n"
                               "[ ] Zither\n-----\n[ ] Mine\n[ ] Own\n");
}

TEST(LayerOptionsTree, LinksStandForAliasesTenInARowAndALoopEnds) {
    fixture f;
    f.add_layer();
    f.file("home/layers/Loop/x.qwil");
    // A link back to its own folder: followed ten times, the eleventh is passed over.
    f.link(f.tmp / "home/layers/Loop", "home/layers/Loop/deeper");
    f.file("elsewhere/Linked.qwil");
    f.link(f.tmp / "elsewhere/Linked.qwil", "home/layers/Alias.qwil");
    f.link(f.tmp / "gone", "home/layers/Dangling.qwil");
    f.make();
    const std::string lists = f.layer_lists();
    std::size_t deeper = 0;
    for (std::size_t at = lists.find("deeper"); at != std::string::npos; at = lists.find("deeper", at + 1)) ++deeper;
    EXPECT_EQ(deeper, 10u) << lists;
    EXPECT_NE(lists.find("[ ] Alias\n"), std::string::npos) << lists;
    EXPECT_EQ(lists.find("Dangling"), std::string::npos) << lists;
    const auto* alias = platform::option_menu::find_item_if<VST::quendel::layer_item>(
        *f.menu, [](const VST::quendel::layer_item& d) { return d.url == "com.files.home/layers/Alias.qwil"; });
    EXPECT_NE(alias, nullptr);
}

TEST(LayerOptionsTree, FavouritesAndMidiProgramsHaveTheirOwnSubmenusWhateverTheLetterCase) {
    fixture f;
    f.add_layer();
    f.file("home/layers/my favorites/Fav.qwil");
    // As the user folder makes it; the menu names it "midi programs".
    f.file("home/layers/Midi Programs/Bank 000/001 Lead.qwil");
    f.make();
    EXPECT_EQ(f.submenu("[ ] my favorites >"), "[ ] my favorites >\n  [ ] Fav\n");
    EXPECT_EQ(f.submenu("[ ] midi programs >"), "[ ] midi programs >\n  [ ] Bank 000 >\n    [ ] 001 Lead\n");
    EXPECT_EQ(f.layer_lists(), "");
    // Its items name the folder as the disk spells it, so that they load.
    EXPECT_NE(platform::option_menu::find_item_if<VST::quendel::layer_item>(
                  *f.menu,
                  [](const VST::quendel::layer_item& d) {
                      return d.url == "com.files.home/layers/Midi Programs/Bank 000/001 Lead.qwil";
                  }),
              nullptr);
    // The one folder, never a second one of another spelling.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layers"),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(LayerOptionsTree, RecentLayersInListOrderOrDisabled) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    f.make();
    EXPECT_EQ(f.submenu("[ ] recent layer(s) (disabled) >"), "[ ] recent layer(s) (disabled) >\n");
    const std::string first = f.layer_file("home/layers/First.qwil");
    const std::string second = f.layer_file("home/layers/Second.qwil");
    f.settings.add_recent_layer(files::filepath(first));
    f.settings.add_recent_layer(files::filepath(second));
    EXPECT_EQ(f.submenu("[ ] recent layer(s) >"), "[ ] recent layer(s) >\n  [ ] Second\n  [ ] First\n");
    // The recent items load as any file item.
    f.choose("recent layer(s) / First");
    EXPECT_EQ(f.engine.get_layer(0)->get_name(), "First");
    EXPECT_EQ(f.engine.get_layer(0)->get_file_url(), "com.files.home/layers/First.qwil");
    EXPECT_NE(f.engine.get_layer(0), layer);
}

TEST(LayerOptionsTree, OnlyTheFirstListingOfTheLayersFileIsCheckedWithItsSubmenus) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    // Two spellings of one URL on a file system that tells letter case apart.
    f.file("home/layers/Pads/a.qwil");
    f.file("home/layers/pads/a.qwil");
    f.file("home/layers/my favorites/Fav.qwil");
    f.make();
    layer->set_file_url("com.files.home/layers/PADS/A.QWIL");
    const std::string lists = f.layer_lists();
    EXPECT_EQ(lists, "-----\n[x] pads >\n  [x] a\n[ ] Pads >\n  [ ] a\n") << lists;
    layer->set_file_url("com.files.home/layers/my favorites/Fav.qwil");
    EXPECT_EQ(f.submenu("[x] my favorites >"), "[x] my favorites >\n  [x] Fav\n");
    EXPECT_EQ(f.layer_lists(), "-----\n[ ] pads >\n  [ ] a\n[ ] Pads >\n  [ ] a\n");
}

TEST(LayerOptionsTree, TheOptionsFollowTheLayer) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    f.make();
    layer->set_second_flags(layer->get_second_flags() | layer_options_ex::option_keep_layer_settings);
    layer->set_custom_panel_shown(false);
    const std::string all = f.shown();
    EXPECT_NE(all.find("[x] keep layer settings\n[ ] keep custom control settings\n[ ] show custom edit\n"),
              std::string::npos)
        << all;
}

TEST(LayerOptionsTree, InstrumentsByTheirPathAndARebuildWhenTheListChangesSize) {
    fixture f;
    f.add_layer();
    f.plugins.read_cache(plugin_entry(f, "X", "Synths/Analog/X.so", 11, 2, true) +
                         plugin_entry(f, "Solo", "Solo.so", 12, 2, true) +
                         plugin_entry(f, "An Effect", "Fx/E.so", 13, 1, true) +
                         plugin_entry(f, "Off", "Off.so", 14, 2, false));
    layer_options_ex& m = f.make();
    EXPECT_EQ(m.plugin_count, 4);
    // In the list's order, which is by path.
    EXPECT_EQ(f.submenu("[ ] VST Instruments >"), "[ ] VST Instruments >\n  [ ] Solo\n  [ ] Synths >\n"
                                                  "    [ ] Analog >\n      [ ] X\n  -----\n  [ ] refresh\n");
    const auto* solo = platform::option_menu::find_item_if<VST::quendel::layer_item>(
        m, [](const VST::quendel::layer_item& d) { return d.id == layer_options_ex::cmd_instrument && d.value == 12; });
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->get()->label, "Solo");
    // A plug-in added: the next pop-up rebuilds, and lists a layer file added meanwhile too.
    f.plugins.read_cache(plugin_entry(f, "New", "Synths/New.so", 15, 2, true));
    f.file("home/layers/Later.qwil");
    EXPECT_EQ(f.submenu("[ ] VST Instruments >"), "[ ] VST Instruments >\n  [ ] Solo\n  [ ] Synths >\n"
                                                  "    [ ] Analog >\n      [ ] X\n    [ ] New\n  -----\n  [ ] refresh\n");
    EXPECT_EQ(f.layer_lists(), "-----\n[ ] Later\n");
}

TEST(LayerOptionsTree, TheTextNamesTheLayerOrAsksForAClick) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Warm Pad");
    layer_options_ex& m = f.make();
    m.update();
    EXPECT_EQ(m.get_text(), "Warm Pad");
    m.text_layer_id = layer->get_id() + 100;
    m.update();
    EXPECT_EQ(m.get_text(), "click here...");
}

TEST(LayerOptionsTree, TheSearchTextFiltersAtTheNextRebuild) {
    fixture f;
    f.add_layer();
    f.file("home/layers/Piano.qwil");
    f.file("home/layers/Organ.qwil");
    layer_options_ex& m = f.make();
    VST::quendel::layer_search_binding& search = m;
    search.set_search_text("org");
    EXPECT_EQ(f.layer_lists(), "-----\n[ ] Organ\n[ ] Piano\n");
    search.rebuild();
    EXPECT_EQ(f.layer_lists(), "-----\n[ ] Organ\n");
}

// ---- the commands -----------------------------------------------------------------------------

TEST(LayerOptionsCommands, WithoutASelectedLayerNoItemActs) {
    fixture f;
    f.layer_file("home/layers/Piano.qwil");
    f.make();
    f.file("home/layers/Later.qwil");
    for (const char* path : {"Piano", "load", "save", "save as...", "clear", "revert to saved", "rebuild menu"}) {
        SCOPED_TRACE(path);
        f.choose(path);
    }
    EXPECT_TRUE(f.frame.responder.dialogs_asked().empty());
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_TRUE(f.listener.events.empty());
    EXPECT_EQ(f.engine.get_layer(0), nullptr);
    EXPECT_EQ(f.shown().find("Later"), std::string::npos);
}

TEST(LayerOptionsCommands, AFileItemReplacesTheLayerAfterTheQuestion) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_midi_input(3, 5);
    layer->set_modified(true);
    const std::string piano = f.layer_file("home/layers/Keys/Piano.qwil", "stored name");
    f.make();
    f.answer_alert(1);
    f.choose("Keys / Piano");
    EXPECT_EQ(f.alerts(), (strings_list{
                              "Holvo Oberlune: The current Layer has been modified! Are you sure to load the new Layer?"}));
    EXPECT_EQ(f.engine.get_layer(0), layer);
    EXPECT_TRUE(f.listener.events.empty());

    f.answer_alert(0);
    f.choose("Keys / Piano");
    dsp::sampler::layer_audio* loaded = f.engine.get_layer(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, layer);
    EXPECT_EQ(loaded->get_name(), "Piano");
    EXPECT_EQ(loaded->get_file_url(), "com.files.home/layers/Keys/Piano.qwil");
    EXPECT_EQ(loaded->get_midi_input_port(), 3);
    EXPECT_EQ(loaded->get_midi_input_channel(), 5);
    EXPECT_FALSE(loaded->is_modified());
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
    EXPECT_EQ(f.hd.get_recent_layers(), strings_list{piano});
    // Loading does not rebuild; the pop-up checks the loaded file.
    EXPECT_NE(f.shown().find("[x] Keys >\n  [x] Piano\n"), std::string::npos);
}

struct failing_file_case {
    const char* what;
    std::string bytes; // "" after the rebuild: the file goes
    bool removed;
    strings_list alerts;      // how each alert begins
    std::size_t replacements; // 0x10025 sent
};

TEST(LayerOptionsCommands, AFileItemThatCannotLoadLeavesTheLayer) {
    const std::vector<failing_file_case> cases = {
        {"a vanished file", "x", true, {moved_text}, 0},
        {"an empty file asks nothing and does nothing", "", false, {}, 0},
        {"a damaged file tells the reader's error after the question", "lyrc-garbage-bytes", false,
         {"Holvo Oberlune: The current Layer has been modified!", "Holvo Oberlune: "}, 1},
    };
    for (const failing_file_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_modified(true);
        const std::string path = f.file("home/layers/Piano.qwil", c.bytes);
        f.make();
        if (c.removed) std::filesystem::remove(path);
        f.answer_alert(0);
        f.choose("Piano");
        const strings_list said = f.alerts();
        ASSERT_EQ(said.size(), c.alerts.size());
        for (std::size_t i = 0; i < said.size(); ++i) {
            EXPECT_EQ(said[i].rfind(c.alerts[i], 0), 0u) << said[i];
            EXPECT_GT(said[i].size(), c.alerts[i].size()) << "the error's own text follows";
        }
        EXPECT_EQ(f.engine.get_layer(0), layer);
        EXPECT_TRUE(layer->is_modified());
        EXPECT_EQ(std::size_t(f.count(begins)), c.replacements);
        EXPECT_EQ(f.count(begins), f.count(ends));
    }
}

struct save_name_case {
    const char* typed;
    const char* file;
    const char* name;
};

TEST(LayerOptionsCommands, SavingANeverSavedLayerAsksWhereAndNamesTheLayerAfterTheFile) {
    for (const save_name_case& c : {save_name_case{"My Pad", "My Pad.qwil", "My Pad"},
                                    save_name_case{"My Pad.QWIL", "My Pad.QWIL", "My Pad"}}) {
        SCOPED_TRACE(c.typed);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        layer->set_modified(true);
        f.make();
        f.answer_save(f.tmp / (std::string("home/layers/") + c.typed));
        f.choose("save");
        ASSERT_EQ(f.frame.responder.dialogs_asked().size(), 1u);
        EXPECT_EQ(f.frame.responder.dialogs_asked()[0].file_name, "new layer.qwil");
        const std::string path = f.tmp / (std::string("home/layers/") + c.file);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layers"),
                                std::filesystem::directory_iterator()),
                  1);
        layer_patch_reader reader(testing_support::temp_folder::read(path), {}, layer_patch_reader::layer_chunk,
                                  true, nullptr);
        ASSERT_FALSE(reader.failed()) << reader.get_error();
        EXPECT_EQ(reader.release_layer()->get_name(), c.name);
        EXPECT_EQ(layer->get_name(), c.name);
        EXPECT_EQ(layer->get_file_url(), std::string("com.files.home/layers/") + c.file);
        EXPECT_FALSE(layer->is_modified());
        EXPECT_EQ(f.listener.events, (std::vector<int32_t>{store_panel, written}));
        // Rebuilt: the new file is listed, and checked.
        EXPECT_EQ(f.layer_lists(), std::string("-----\n[x] ") + c.name + "\n");
    }
}

TEST(LayerOptionsCommands, SaveOverwritesTheLayersFileAndKeepsItsNameAndUrl) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    const std::string path = f.layer_file("home/layers/Keys/Piano.qwil", "old");
    f.make();
    layer->set_file_url("com.files.home/layers/Keys/Piano.qwil");
    layer->set_name("Renamed");
    layer->set_modified(true);
    f.choose("save");
    EXPECT_TRUE(f.frame.responder.dialogs_asked().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layers/Keys"),
                            std::filesystem::directory_iterator()),
              1);
    layer_patch_reader reader(testing_support::temp_folder::read(path), {}, layer_patch_reader::layer_chunk, true,
                              nullptr);
    ASSERT_FALSE(reader.failed());
    EXPECT_EQ(reader.release_layer()->get_name(), "Renamed");
    EXPECT_EQ(layer->get_file_url(), "com.files.home/layers/Keys/Piano.qwil");
    EXPECT_FALSE(layer->is_modified());
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{store_panel, written}));
}

TEST(LayerOptionsCommands, AFailedWriteLosesNoFileSaysSoOnceAndLeavesTheLayerModified) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Lead");
    layer->set_modified(true);
    // A folder where the file would go: the rename onto it fails for any user.
    f.tmp.folder("home/layers/Blocked.qwil/inside");
    f.make();
    f.answer_save(f.tmp / "home/layers/Blocked");
    f.choose("save as...");
    EXPECT_EQ(f.alerts().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(f.tmp / "home/layers/Blocked.qwil/inside"));
    EXPECT_EQ(layer->get_name(), "Lead");
    EXPECT_EQ(layer->get_file_url(), "");
    EXPECT_TRUE(layer->is_modified());
    EXPECT_EQ(f.count(written), 0);
    // No temporary file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layers"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(LayerOptionsCommands, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Lead");
    layer->set_modified(true);
    f.make();
    const std::string old_bytes = layer_bytes("on disk");
    const std::string path = f.file("home/layers/ro/Lead.qwil", old_bytes);
    layer->set_file_url("com.files.home/layers/ro/Lead.qwil");
    {
        const testing_support::read_only_folder read_only(f.tmp / "home/layers/ro");
        if (!read_only.made()) GTEST_SKIP() << "neither a read-only mount nor a folder's mode can be had here";
        f.choose("save");
    }
    EXPECT_EQ(f.alerts().size(), 1u);
    EXPECT_EQ(layer->get_name(), "Lead");
    EXPECT_EQ(testing_support::temp_folder::read(path), old_bytes);
    EXPECT_TRUE(layer->is_modified());
}

TEST(LayerOptionsCommands, ClearMakesANewLayerThatKeepsTheMidiInput) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_midi_input(2, 9);
    layer->set_name("Old");
    f.settings.default_author_name = "Ada";
    f.make();
    f.answer_alert(1);
    f.choose("clear");
    EXPECT_EQ(f.engine.get_layer(0), layer);
    EXPECT_TRUE(f.listener.events.empty());
    f.answer_alert(0);
    f.choose("clear");
    EXPECT_EQ(f.alerts(), (strings_list{"Holvo Oberlune: Are you sure to clear the Layer?",
                                        "Holvo Oberlune: Are you sure to clear the Layer?"}));
    dsp::sampler::layer_audio* cleared = f.engine.get_layer(0);
    ASSERT_NE(cleared, nullptr);
    EXPECT_NE(cleared, layer);
    EXPECT_EQ(cleared->get_name(), "new layer");
    EXPECT_EQ(cleared->get_midi_input_port(), 2);
    EXPECT_EQ(cleared->get_midi_input_channel(), 9);
    EXPECT_TRUE(cleared->is_modified());
    EXPECT_EQ(cleared->get_info().get(patch_info::author_name), "Ada");
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
}

TEST(LayerOptionsCommands, RevertReadsTheFileAgainOnlyWhenThereIsOne) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    f.layer_file("home/layers/Piano.qwil");
    f.make();
    f.choose("revert to saved");
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_TRUE(f.listener.events.empty());

    layer->set_file_url("com.files.home/layers/Piano.qwil");
    layer->set_name("edited");
    f.answer_alert(0);
    f.choose("revert to saved");
    EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: Are you sure to revert the Layer?"});
    dsp::sampler::layer_audio* reverted = f.engine.get_layer(0);
    ASSERT_NE(reverted, layer);
    EXPECT_EQ(reverted->get_name(), "Piano");
    EXPECT_FALSE(reverted->is_modified());
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
}

TEST(LayerOptionsCommands, LoadAsksForAFileAndCancelAnywhereLeavesEveryFileAsItWas) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    const std::string piano = f.layer_file("home/layers/Piano.qwil", "kept");
    layer->set_file_url("com.files.home/layers/Piano.qwil");
    layer->set_modified(true);
    const std::string bytes = testing_support::temp_folder::read(piano);
    const auto time = std::filesystem::last_write_time(piano);
    f.make();
    f.cancel_dialog();
    f.choose("load");
    f.cancel_dialog();
    f.choose("save as...");
    for (const char* asked : {"clear", "revert to saved", "Piano"}) {
        f.answer_alert(1);
        f.choose(asked);
    }
    // The dialog's file, then Cancel at the modified-layer question.
    f.frame.responder.queue_file_dialog_answer({true, {piano}});
    f.answer_alert(1);
    f.choose("load");
    EXPECT_EQ(f.alerts().size(), 4u);
    EXPECT_EQ(testing_support::temp_folder::read(piano), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(piano), time);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layers"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(f.engine.get_layer(0), layer);
    EXPECT_TRUE(f.listener.events.empty());

    f.frame.responder.queue_file_dialog_answer({true, {piano}});
    f.answer_alert(0);
    f.choose("load");
    ASSERT_NE(f.engine.get_layer(0), layer);
    EXPECT_EQ(f.engine.get_layer(0)->get_name(), "Piano");
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
}

TEST(LayerOptionsCommands, TheMenuActsOnItsLayerAndTellsItsListener) {
    fixture f;
    dsp::sampler::layer_audio* selected = f.add_layer();
    dsp::sampler::layer_audio* other = f.add_layer();
    other->set_selected(false);
    f.layer_file("home/layers/Piano.qwil");
    layer_options_ex& m = f.make();
    event_listener slot;
    m.layer_id = other->get_id();
    m.listener = &slot;
    const int32_t other_id = other->get_id();
    f.choose("Piano");
    EXPECT_EQ(f.engine.get_layer(other_id), nullptr);
    EXPECT_EQ(f.engine.get_layer(0), selected);
    EXPECT_EQ(slot.events, (std::vector<int32_t>{begins, ends}));
    EXPECT_TRUE(f.listener.events.empty());
}

TEST(LayerOptionsTree, SavesIntoAUserFolderMovedMeanwhileAreListedFromThere) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Pad");
    f.make();
    // The settings page moved the user folder after the plug-in started: the saves go there.
    const std::string moved = f.tmp.folder("moved");
    f.settings.user_folder = moved;
    f.answer_save(moved + "/layers/my favorites/Fav");
    f.choose("save to my favorites...");
    ASSERT_TRUE(std::filesystem::exists(moved + "/layers/my favorites/Fav.qwil"));
    f.typed.push_back({"Lead", 2, 5});
    f.choose("save as midi program...");
    ASSERT_TRUE(std::filesystem::exists(moved + "/layers/Midi Programs/Bank 002/005 Lead.qwil"));
    f.answer_save(moved + "/layers/Mine");
    f.choose("save as...");
    EXPECT_EQ(f.submenu("[ ] my favorites >"), "[ ] my favorites >\n  [ ] Fav\n");
    EXPECT_EQ(f.submenu("[ ] midi programs >"), "[ ] midi programs >\n  [ ] Bank 002 >\n    [ ] 005 Lead\n");
    EXPECT_EQ(f.layer_lists(), "-----\n[x] Mine\n");
    // And they load from there.
    f.choose("my favorites / Fav");
    EXPECT_EQ(f.engine.get_layer(0)->get_name(), "Fav");
}

// ---- in the editor ------------------------------------------------------------------------------

class LayerOptionsInEditor : public ::testing::Test, public editor_test::editor_fixture {};

// Menus answered by label, file dialogs and forms drawn as a desktop without a chooser draws
// them over the editor, and answered by the keys a person types.
class drawn_dialogs : public gui_test::menu_responder {
public:
    platform::ui::file_dialog_answer show_file_dialog(const platform::ui::file_dialog& question) override {
        files_asked.push_back(question);
        return desktop.show_file_dialog(question);
    }
    platform::ui::form_dialog_answer show_form_dialog(const platform::ui::form_dialog& question) override {
        return desktop.show_form_dialog(question);
    }
    // The text typed over what the focused field holds chosen, then Tab or Return.
    void type(const std::string& text, int32_t then = VKEY_RETURN) {
        using platform::gui::modal_event;
        std::vector<modal_event> keys;
        for (const char c : text) keys.push_back({modal_event::key, {}, 0, c});
        keys.push_back({modal_event::key, {}, then});
        host.script(keys);
    }
    platform::gui::headless_modal_host host{platform::gui::CRect(0, 0, 1280, 900)};
    platform::gui::desktop_back_end desktop{host, [](const std::string&) {}};
    std::vector<platform::ui::file_dialog> files_asked;
};

// A separator that shows as an empty row: first, last or after another, at any level.
bool has_empty_row(const std::vector<platform::ui::menu_item>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].separator && (i == 0 || i + 1 == items.size() || items[i - 1].separator)) return true;
        if (has_empty_row(items[i].children)) return true;
    }
    return false;
}

const platform::ui::menu_item* top_item(const platform::ui::pop_up_menu& menu, const std::string& title) {
    for (const platform::ui::menu_item& item : menu.items)
        if (item.title == title) return &item;
    return nullptr;
}

TEST_F(LayerOptionsInEditor, SavedFavouritesAndProgramsAreListedAtOnceAndLoadFromTheMenu) {
    drawn_dialogs answers;
    const platform::ui::scoped_back_end installed{answers};
    with_standard_areas();
    add_layer()->set_name("Pad");
    ASSERT_TRUE(open());
    auto* menu = dynamic_cast<layer_options_ex*>(editor->shared_menus.get_layer_options());
    ASSERT_NE(menu, nullptr);
    const auto pop = [&](const std::string& path) {
        if (path.empty())
            answers.dismiss();
        else
            answers.choose(path);
        return menu->popup(driver.frame(), {});
    };
    // The favourite's name typed over the proposed one; the program's name, bank and number.
    answers.type("Fav");
    ASSERT_TRUE(pop("save to my favorites..."));
    answers.type("Lead", VKEY_TAB);
    answers.type("2", VKEY_TAB);
    answers.type("5");
    ASSERT_TRUE(pop("save as midi program..."));
    EXPECT_EQ(answers.host.events_left(), 0u);
    EXPECT_EQ(answers.host.windows_opened(), 2);

    // No rebuild: the next pop-up lists both, enabled, and shows no empty row.
    pop("");
    const platform::ui::pop_up_menu shown = answers.menus_asked().back();
    const platform::ui::menu_item* favourites = top_item(shown, "my favorites");
    const platform::ui::menu_item* programs = top_item(shown, "midi programs");
    ASSERT_TRUE(favourites && programs);
    EXPECT_TRUE(favourites->enabled);
    ASSERT_EQ(favourites->children.size(), 1u);
    EXPECT_EQ(favourites->children[0].title, "Fav");
    EXPECT_TRUE(programs->enabled);
    ASSERT_EQ(programs->children.size(), 1u);
    EXPECT_EQ(programs->children[0].title, "Bank 002");
    ASSERT_EQ(programs->children[0].children.size(), 1u);
    EXPECT_EQ(programs->children[0].children[0].title, "005 Lead");
    EXPECT_TRUE(programs->children[0].children[0].checked);
    EXPECT_FALSE(has_empty_row(shown.items)) << answers.last_menu();

    // The favourite loads from the menu into the selected layer.
    ASSERT_TRUE(pop("my favorites / Fav"));
    dsp::sampler::layer_audio* loaded = engine().get_layer(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_name(), "Fav");
    EXPECT_EQ(loaded->get_file_url(), "com.files.home/layers/my favorites/Fav.qwil");
    EXPECT_TRUE(answers.alerts_asked().empty());
}

TEST_F(LayerOptionsInEditor, TheEditorsSharedMenuIsTheLayerMenuOfTheSelectedLayer) {
    auto* menu = dynamic_cast<layer_options_ex*>(editor->shared_menus.get_layer_options());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->layer_id, 0);
    EXPECT_EQ(menu->text_layer_id, 0);
    EXPECT_EQ(menu->listener, nullptr);
    EXPECT_EQ(menu->filter_text, "");
    EXPECT_NE(dynamic_cast<VST::quendel::layer_search_binding*>(editor->shared_menus.get_layer_options()), nullptr);
}

// ---- review -------------------------------------------------------------------------------------

TEST(LayerOptionsReview, TheOpenMenuWithAFolderSubmenu) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    for (const char* name : {"Grand Piano", "Upright", "Electric Piano", "Harpsichord"})
        f.file(std::string("base/layers/Keys/") + name + ".qwil");
    f.file("base/layers/Keys/Keys (Vintage).---");
    f.file("base/layers/Keys/Clavinet.qwil");
    f.file("base/layers/Strings/Ensemble.qwil");
    f.file("home/layers/My Lead.qwil");
    f.make();
    layer->set_file_url("com.files.base/layers/Keys/Upright.qwil");
    f.shown();
    const std::vector<platform::ui::pop_up_menu> asked = f.frame.responder.menus_asked();
    ASSERT_FALSE(asked.empty());
    // Row 13 is "Keys", the first factory folder.
    EXPECT_EQ(asked.back().items[13].title, "Keys");
    const std::string file = menu_review::path("layers", "layer_menu_keys_folder.png");
    EXPECT_EQ(menu_review::save_open(asked.back(), {13}, platform::gui::CRect(0, 0, 520, 640), file), 2u);
}

} // namespace layer_menu_test
