// The layer-set menu: its tree over temporary factory, library and user folders (as the pop-up
// shows it), what its file items and its load, save, save as, save selected, clear and revert
// commands do to the first layer set of a real engine, the editor's messages of each, and the
// files it writes, with the scripted back-end answering questions and dialogs.
#include "editor/mapping/multi_option_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "controls/vst_control.h"
#include "editor/int_menu_rows.h"
#include "file_size_limit.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/global_settings.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/layer_set_patch.h"
#include "plugin/oberlune_libraries.h"

namespace multi_menu_test {

using VST::quendel::multi_option_menu_ex;
using strings_list = std::vector<std::string>;
using ids = std::vector<int32_t>;

constexpr int32_t begins = 0x10023, ends = 0x10024, slots = 0x10019, full = 0x1000F;
constexpr int32_t mixer = 0x1002A, empty_slots = 0x1001F, audio = 0x1003B, panel = 0x10052;

class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        events.push_back(id);
        return 0;
    }
    ids events;
};

using test_support::one_stereo_output;

// Factory content, the user's folder, library folders ("libs/<name>", a library by its
// "layers" folder) and the libraries' user folders below one temporary folder.
class fixture {
public:
    fixture() {
        for (const char* f : {"base/layer sets", "home/layer sets", "libs", "libhome", "libprefs"}) tmp.folder(f);
        settings.user_folder = tmp / "home";
        settings.default_author_name = "Ann";
        settings.default_author_weblink = "ann.example";
    }
    fixture(const fixture&) = delete;
    fixture& operator=(const fixture&) = delete;

    std::string file(const std::string& relative, const std::string& bytes = "x") { return tmp.file(relative, bytes); }
    // A layer-set file holding layers of these names.
    std::string set_file(const std::string& relative, const strings_list& layers, const std::string& name = "stored") {
        return tmp.file(relative, set_bytes(layers, name));
    }
    std::string set_bytes(const strings_list& layers, const std::string& name = "stored") {
        dsp::sampler::multi s(name, std::string(), 0, 0.0f, 0.0f, 440.0f, 0, engine.get_services().host);
        for (const std::string& layer : layers) s.append_layer(std::make_unique<dsp::sampler::layer_audio>(layer, 1));
        std::string out;
        patch_files::create_layer_set_chunk(out, s);
        return out;
    }
    void library(const std::string& name) { tmp.folder("libs/" + name + "/layers"); }

    multi_option_menu_ex& make(const std::string& filter = std::string()) {
        libraries = std::make_unique<quendel::settings::oberlune_libraries>(
            files::filepath(tmp / "libprefs"), std::vector<files::filepath>{files::filepath(tmp / "libs")},
            files::filepath(tmp / "libhome"));
        libraries->read();
        access = std::make_unique<files::file_access>(files::filepath(tmp / "base"), files::filepath(tmp / "home"),
                                                      files::filepath(tmp / "libhome"), files::filepath(),
                                                      files::filepath(), files::filepath(), libraries.get());
        engine.get_project().set_library_filter(filter);
        VST::quendel::document_menu_sources sources;
        sources.files = access.get();
        sources.libraries = libraries.get();
        sources.hd = &hd;
        menu = memory::intrusive_ptr<multi_option_menu_ex>(new multi_option_menu_ex(sources, engine, &listener, 0, nullptr));
        return *menu;
    }

    dsp::sampler::multi& set() { return engine.get_project()[0]; }
    strings_list layer_names() {
        strings_list out;
        set().for_each_layer([&](dsp::sampler::layer_audio& l) { out.push_back(l.get_name()); });
        return out;
    }
    void add_layers(const strings_list& names, bool selected = false) {
        for (const std::string& name : names) {
            dsp::sampler::layer_audio* layer = engine.new_layer();
            layer->set_name(name);
            layer->set_selected(selected);
        }
    }

    std::string shown() {
        frame.responder.dismiss();
        menu->popup(frame.frame, {});
        return frame.responder.last_menu();
    }
    // One top-level submenu with its children.
    std::string submenu(const std::string& title_line) {
        const std::string all = shown();
        const std::size_t from = all.find(title_line + "\n");
        if (from == std::string::npos) return std::string("(no ") + title_line + ") in\n" + all;
        std::size_t to = all.find('\n', from) + 1;
        while (to < all.size() && all[to] == ' ') to = all.find('\n', to) + 1;
        return all.substr(from, to - from);
    }
    bool choose(const std::string& label_path) {
        frame.responder.choose(label_path);
        return menu->popup(frame.frame, {});
    }
    strings_list alerts() {
        strings_list out;
        for (const auto& a : frame.responder.alerts_asked()) out.push_back(a.message);
        return out;
    }
    std::size_t dialogs() { return frame.responder.dialogs_asked().size(); }
    void answer_alert(int button) { frame.responder.queue_alert_answer(button); }
    void answer_dialog(const std::string& path) { frame.responder.queue_file_dialog_answer({true, {path}}); }
    void cancel_dialog() { frame.responder.queue_file_dialog_answer({false, {}}); }

    testing_support::temp_folder tmp;
    quendel::settings::global_settings settings;
    hd_access hd{settings};
    std::unique_ptr<quendel::settings::oberlune_libraries> libraries;
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{one_stereo_output(), 44100.0f, {}};
    event_listener listener;
    memory::intrusive_ptr<multi_option_menu_ex> menu;
    editor_test::popup_frame frame;
};

// ---- the tree ---------------------------------------------------------------------------------

TEST(MultiOptionMenuTree, TheTopLevelInOrderAndSaveOnlyForASavedSet) {
    fixture f;
    f.make();
    EXPECT_EQ(f.shown(), "[ ] load\n-----\n[ ] save (disabled)\n[ ] save as...\n[ ] save selected layer(s) as...\n"
                         "-----\n[ ] clear\n[ ] revert to saved\n-----\n[ ] layer set >\n  -----\n"
                         "[ ] append layer set >\n  -----\n");
    f.set().set_preset_url("com.files.home/layer sets/Gone.qwis");
    EXPECT_NE(f.shown().find("[ ] save\n"), std::string::npos);
    // The tree lives only while the pop-up is open.
    EXPECT_TRUE(f.menu->items().empty());
}

TEST(MultiOptionMenuTree, FactoryAndLibrariesSortedInThenTheUserFoldersAndTheLibrariesUserFolders) {
    fixture f;
    f.file("base/layer sets/Zither.qwis");
    f.file("base/layer sets/Pads/Warm.qwis");
    f.file("base/layer sets/notes.txt");
    f.library("LibA");
    f.file("libs/LibA/layer sets/Bells.qwis");
    f.file("libs/LibA/layer sets/Pads/Glass.qwis");
    // The user folder in the walk's order (by name), not sorted in.
    f.file("home/layer sets/b mine.qwis");
    f.file("home/layer sets/A mine.qwis");
    f.file("libhome/LibA/layer sets/Mid.qwis");
    f.make();
    EXPECT_EQ(f.submenu("[ ] layer set >"), "[ ] layer set >\n  [ ] Bells\n  [ ] Mid\n  [ ] Pads >\n    [ ] Glass\n"
                                            "  [ ] Pads >\n    [ ] Warm\n  [ ] Zither\n  -----\n  [ ] A mine\n"
                                            "  [ ] b mine\n");
    // The same files under "append layer set", to append.
    EXPECT_EQ(f.submenu("[ ] append layer set >").substr(std::string("[ ] append layer set >").size()),
              f.submenu("[ ] layer set >").substr(std::string("[ ] layer set >").size()));
    const auto* appended = platform::option_menu::find_item_if<VST::quendel::preset_item>(
        *f.menu, [](const VST::quendel::preset_item& d) { return d.kind == multi_option_menu_ex::kind_append; });
    EXPECT_EQ(appended, nullptr) << "the tree goes when the pop-up closes";
}

TEST(MultiOptionMenuTree, ALibraryFilterKeepsOnlyThatLibraryAndALibraryWithoutLayerSetsAddsNothing) {
    const struct {
        const char* filter;
        std::string expected;
    } rows[] = {
        {"", "[ ] layer set >\n  [ ] a\n  [ ] b\n  -----\n"},
        {"LibB", "[ ] layer set >\n  [ ] b\n  -----\n"},
        {"LibC", "[ ] layer set >\n  -----\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.filter);
        fixture f;
        for (const char* name : {"LibA", "LibB", "LibC"}) f.library(name);
        f.file("libs/LibA/layer sets/a.qwis");
        f.file("libs/LibB/layer sets/b.qwis");
        f.make(r.filter);
        EXPECT_EQ(f.submenu("[ ] layer set >"), r.expected);
    }
}

TEST(MultiOptionMenuTree, TheCurrentFileIsCheckedUnderLayerSetOnly) {
    fixture f;
    f.file("home/layer sets/Band/Live.qwis");
    f.make();
    f.set().set_preset_url("com.files.home/layer sets/BAND/live.QWIS");
    const std::string all = f.shown();
    EXPECT_NE(all.find("[x] layer set >\n  -----\n  [x] Band >\n    [x] Live\n"), std::string::npos) << all;
    EXPECT_NE(all.find("[ ] append layer set >\n  -----\n  [ ] Band >\n    [ ] Live\n"), std::string::npos) << all;
}

TEST(MultiOptionMenuTree, TheTextIsTheLetterAndTheNameOfTheSetAtTheIndex) {
    fixture f;
    multi_option_menu_ex& m = f.make();
    f.engine.get_project()[1].set_name("Second");
    EXPECT_EQ(m.get_text(), "A new layer set");
    m.set_index(1);
    EXPECT_EQ(m.get_text(), "B Second");
}

// ---- loading ----------------------------------------------------------------------------------

TEST(MultiOptionMenuCommands, AListedFileReplacesEvenAModifiedSetWithoutAQuestion) {
    fixture f;
    f.set_file("home/layer sets/Band.qwis", {"bass", "drums"});
    f.add_layers({"old"});
    f.set().set_modified();
    f.make();
    f.choose("layer set / Band");
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_EQ(f.layer_names(), (strings_list{"bass", "drums"}));
    EXPECT_EQ(f.set().get_name(), "stored");
    EXPECT_EQ(f.set().get_preset_url(), "com.files.home/layer sets/Band.qwis");
    EXPECT_EQ(f.set().get_file_path().get_path(), f.tmp / "home/layer sets/Band.qwis");
    EXPECT_FALSE(f.set().is_modified());
    EXPECT_EQ(f.listener.events, (ids{begins, mixer, empty_slots, audio, ends, slots, full}));
}

TEST(MultiOptionMenuCommands, LoadAsksAboutAModifiedSetAfterTheDialog) {
    const struct {
        const char* what;
        bool modified;
        bool cancel_dialog;
        int answer; // -1: no question
        bool loaded;
    } rows[] = {
        {"an unmodified set", false, false, -1, true},
        {"a modified set, OK", true, false, 0, true},
        {"a modified set, Cancel", true, false, 1, false},
        {"the dialog cancelled", true, true, -1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        const std::string path = f.set_file("elsewhere/Band.qwis", {"bass"});
        f.add_layers({"old"});
        if (r.modified)
            f.set().set_modified();
        else
            f.set().clear_modified();
        f.make();
        if (r.cancel_dialog)
            f.cancel_dialog();
        else
            f.answer_dialog(path);
        if (r.answer >= 0) f.answer_alert(r.answer);
        f.choose("load");
        EXPECT_EQ(f.dialogs(), 1u);
        EXPECT_EQ(f.alerts(), r.answer >= 0 ? strings_list{multi_option_menu_ex::load_question} : strings_list{});
        EXPECT_EQ(f.layer_names(), r.loaded ? strings_list{"bass"} : strings_list{"old"});
        if (r.loaded) {
            EXPECT_EQ(f.set().get_preset_url(), std::string("com.files.root").append(f.tmp / "elsewhere/Band.qwis"));
        }
    }
}

TEST(MultiOptionMenuCommands, AppendingTheSameFileTwiceAddsItsLayersTwiceAndKeepsTheSetsFile) {
    fixture f;
    f.set_file("home/layer sets/Band.qwis", {"bass", "drums"});
    f.add_layers({"own"});
    f.set().set_preset_url("com.files.home/layer sets/Mine.qwis");
    f.make();
    f.choose("append layer set / Band");
    f.choose("append layer set / Band");
    EXPECT_EQ(f.layer_names(), (strings_list{"own", "bass", "drums", "bass", "drums"}));
    EXPECT_EQ(f.set().get_name(), "new layer set");
    EXPECT_EQ(f.set().get_preset_url(), "com.files.home/layer sets/Mine.qwis");
    const ids once{begins, mixer, empty_slots, ends, slots, full};
    ids twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(f.listener.events, twice);
}

TEST(MultiOptionMenuCommands, AFileTheReaderRefusesChangesNothingSaysSoOnceAndEndsTheLoading) {
    const struct {
        const char* what;
        std::string bytes;
        const char* alert;
    } rows[] = {
        {"a section file", "", "not a valid layer set chunk!"},
        {"a layer set cut short", "", "layer set file size is corrupt! cannot load layer set!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        std::string bytes;
        if (std::string(r.what) == "a section file") {
            dsp::sampler::layer_audio layer("a layer", 1);
            patch_files::create_section_file_chunk_mapping_selected(bytes, layer);
        } else {
            bytes = f.set_bytes({"bass", "drums"});
            bytes.resize(bytes.size() - 40);
        }
        const std::string path = f.file("home/layer sets/Odd.qwis", bytes);
        f.add_layers({"kept"});
        f.make();
        f.choose("layer set / Odd");
        EXPECT_EQ(f.alerts(), strings_list{std::string(r.alert) + "\n" + path});
        EXPECT_EQ(f.layer_names(), strings_list{"kept"});
        EXPECT_EQ(f.set().get_preset_url(), "");
        EXPECT_EQ(f.listener.events, (ids{begins, ends, slots, full}));
    }
}

TEST(MultiOptionMenuCommands, RevertAsksAndReloadsOnlyASetWithAFile) {
    const struct {
        const char* what;
        const char* url;
        int answer; // -1: no question
        strings_list layers;
        ids events;
    } rows[] = {
        {"never saved: nothing", "", -1, {"edited"}, {}},
        {"its file went: nothing", "com.files.home/layer sets/Gone.qwis", -1, {"edited"}, {}},
        {"Cancel", "com.files.home/layer sets/Band.qwis", 1, {"edited"}, {}},
        {"OK", "com.files.home/layer sets/Band.qwis", 0, {"bass"},
         {begins, mixer, empty_slots, audio, ends, slots, full}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        f.set_file("home/layer sets/Band.qwis", {"bass"});
        f.add_layers({"edited"});
        f.set().set_preset_url(r.url);
        f.make();
        if (r.answer >= 0) f.answer_alert(r.answer);
        f.choose("revert to saved");
        EXPECT_EQ(f.alerts(), r.answer >= 0 ? strings_list{multi_option_menu_ex::revert_question} : strings_list{});
        EXPECT_EQ(f.layer_names(), r.layers);
        EXPECT_EQ(f.listener.events, r.events);
    }
}

TEST(MultiOptionMenuCommands, ClearMakesANewModifiedSetWithTheAuthorsTextsSoTheNextLoadAsks) {
    fixture f;
    const std::string path = f.set_file("elsewhere/Band.qwis", {"bass"});
    f.add_layers({"old"});
    f.set().clear_modified();
    f.set().set_preset_url("com.files.home/layer sets/Old.qwis");
    f.make();
    f.answer_alert(1);
    f.choose("clear");
    EXPECT_EQ(f.layer_names(), strings_list{"old"});
    EXPECT_TRUE(f.listener.events.empty());

    f.answer_alert(0);
    f.choose("clear");
    EXPECT_TRUE(f.layer_names().empty());
    EXPECT_EQ(f.set().get_name(), "new layer set");
    EXPECT_EQ(f.set().get_info().get(patch_info::author_name), "Ann");
    EXPECT_EQ(f.set().get_info().get(patch_info::author_weblink), "ann.example");
    EXPECT_EQ(f.set().get_preset_url(), "");
    EXPECT_TRUE(f.set().is_modified());
    EXPECT_EQ(f.listener.events, (ids{mixer, empty_slots, audio, slots, full}));
    EXPECT_EQ(f.alerts(), (strings_list{multi_option_menu_ex::clear_question, multi_option_menu_ex::clear_question}));

    f.answer_dialog(path);
    f.answer_alert(1);
    f.choose("load");
    EXPECT_EQ(f.alerts().back(), multi_option_menu_ex::load_question);
}

// ---- saving -----------------------------------------------------------------------------------

TEST(MultiOptionMenuCommands, WhichSavesAskWhere) {
    const struct {
        const char* what;
        const char* command;
        const char* own_file; // "" none; "folder" a folder in its place
        bool asks;
    } rows[] = {
        {"save, its file there", "save", "file", false},
        {"save, its file deleted", "save", "gone", true},
        {"save, a folder where its file was", "save", "folder", true},
        {"save as..., its file there", "save as...", "file", true},
        {"save selected layer(s) as..., its file there", "save selected layer(s) as...", "file", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        f.add_layers({"bass"}, true);
        const std::string own = std::string(r.own_file);
        if (own == "file") f.set_file("home/layer sets/Own.qwis", {"old"});
        if (own == "folder") f.tmp.folder("home/layer sets/Own.qwis");
        if (!own.empty()) f.set().set_preset_url("com.files.home/layer sets/Own.qwis");
        f.make();
        f.answer_dialog(f.tmp / "home/layer sets/Chosen");
        f.choose(r.command);
        EXPECT_EQ(f.dialogs(), r.asks ? 1u : 0u);
        const char* written = r.asks ? "Chosen" : "Own";
        EXPECT_EQ(f.set().get_name(), written);
        EXPECT_EQ(f.set().get_preset_url(), std::string("com.files.home/layer sets/") + written + ".qwis");
        layer_set_patch_reader reader(testing_support::temp_folder::read(f.tmp / (std::string("home/layer sets/") + written + ".qwis")),
                                      f.engine.get_services().host, true, nullptr);
        ASSERT_FALSE(reader.failed()) << reader.get_error();
        EXPECT_EQ(reader.release_multi()->get_name(), written);
    }
}

TEST(MultiOptionMenuCommands, TheSaveDialogProposesTheSetsNameAndTheFileGetsItsExtension) {
    fixture f;
    f.set().set_name("Live Rig");
    f.make();
    f.answer_dialog(f.tmp / "home/layer sets/Gig.QWIS");
    f.choose("save as...");
    ASSERT_EQ(f.dialogs(), 1u);
    EXPECT_EQ(f.frame.responder.dialogs_asked()[0].file_name, "Live Rig.qwis");
    EXPECT_TRUE(std::filesystem::exists(f.tmp / "home/layer sets/Gig.QWIS"));
    EXPECT_EQ(f.set().get_name(), "Gig");
    EXPECT_EQ(f.listener.events, ids{panel});
}

TEST(MultiOptionMenuCommands, SaveSelectedWritesOnlyTheSelectedLayersAndRevertThenLoadsThose) {
    fixture f;
    f.add_layers({"kept"}, false);
    f.add_layers({"chosen 1", "chosen 2"}, true);
    f.set().set_modified();
    f.make();
    f.answer_dialog(f.tmp / "home/layer sets/Part");
    f.choose("save selected layer(s) as...");
    EXPECT_EQ(f.set().get_name(), "Part");
    EXPECT_EQ(f.set().get_preset_url(), "com.files.home/layer sets/Part.qwis");
    // Only the whole set's save clears the marks.
    EXPECT_TRUE(f.set().is_modified());
    EXPECT_EQ(f.listener.events, ids{panel});
    layer_set_patch_reader reader(testing_support::temp_folder::read(f.tmp / "home/layer sets/Part.qwis"),
                                  f.engine.get_services().host, true, nullptr);
    ASSERT_FALSE(reader.failed()) << reader.get_error();
    EXPECT_EQ(reader.release_multi()->size(), 2);
    f.answer_alert(0);
    f.choose("revert to saved");
    EXPECT_EQ(f.layer_names(), (strings_list{"chosen 1", "chosen 2"}));
}

TEST(MultiOptionMenuCommands, AFailedSaveKeepsTheOldFileTheNameAndTheUrlAndSaysSoOnce) {
    for (const char* command : {"save", "save as..."}) {
        SCOPED_TRACE(command);
        fixture f;
        f.add_layers({"bass"});
        f.set().set_name("Before");
        const std::string old_file = f.set_file("home/layer sets/Own.qwis", {"old"});
        const std::string old_bytes = testing_support::temp_folder::read(old_file);
        f.set().set_preset_url("com.files.home/layer sets/Own.qwis");
        f.set().set_modified();
        f.make();
        f.answer_dialog(old_file);
        {
            mapping_test::file_size_limit limit(16);
            f.choose(command);
        }
        EXPECT_EQ(f.alerts().size(), 1u);
        EXPECT_EQ(testing_support::temp_folder::read(old_file), old_bytes);
        EXPECT_EQ(f.set().get_name(), "Before");
        EXPECT_EQ(f.set().get_preset_url(), "com.files.home/layer sets/Own.qwis");
        EXPECT_TRUE(f.set().is_modified());
        EXPECT_EQ(f.listener.events, ids{panel});
    }
}

TEST(MultiOptionMenuCommands, ASavedSetReadsBackAndSavesAgainByteForByte) {
    fixture f;
    // One selected layer: the reader selects the first of a set with any other count.
    f.add_layers({"bass"}, true);
    f.add_layers({"drums"}, false);
    f.set().get_info().set(patch_info::author_name, "Ann");
    f.make();
    f.answer_dialog(f.tmp / "home/layer sets/Trip");
    f.choose("save as...");
    const std::string first = testing_support::temp_folder::read(f.tmp / "home/layer sets/Trip.qwis");
    // Read into an empty set, the layers keep their ids: nothing of the file changes.
    f.answer_alert(0);
    f.choose("clear");
    f.choose("layer set / Trip");
    ASSERT_EQ(f.layer_names(), (strings_list{"bass", "drums"}));
    f.choose("save");
    EXPECT_EQ(testing_support::temp_folder::read(f.tmp / "home/layer sets/Trip.qwis"), first);
    EXPECT_EQ(f.alerts(), strings_list{multi_option_menu_ex::clear_question});
}

} // namespace multi_menu_test
