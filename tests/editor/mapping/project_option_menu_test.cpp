// The project menu over temporary factory, library and user folders: its tree as the pop-up
// shows it, the preferences over the project's option bits, and what load, save, save as,
// clear, revert and the listed files do, with the scripted back-end answering the questions
// and dialogs and a listener recording the editor messages.
#include "editor/mapping/project_option_menu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "controls/vst_control.h"
#include "editor/int_menu_rows.h"
#include "editor/menus/menu_review.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/program_change_queue.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/global_settings.h"
#include "plugin/hd_access.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"

namespace project_menu_test {

using VST::quendel::project_option_menu_ex;
using strings_list = std::vector<std::string>;
using events_list = std::vector<int32_t>;

constexpr int32_t loading_begins = 0x10023;
constexpr int32_t loading_ends = 0x10024;
constexpr int32_t slots_rebuilt = 0x10019;
constexpr int32_t full_update = 0x1000F;
constexpr int32_t mixer_reset = 0x1002A;
constexpr int32_t slots_emptied = 0x1001F;
constexpr int32_t audio_editor_cleared = 0x1003B;
constexpr int32_t store_panel = 0x10052;
const events_list loaded_events = {loading_begins, mixer_reset,  slots_emptied, audio_editor_cleared,
                                   loading_ends,   slots_rebuilt, full_update};
const events_list failed_read_events = {loading_begins, loading_ends, slots_rebuilt, full_update};
// Before a load or a clear the open panel's state goes into its layer, whatever is asked then.
events_list after_store(const events_list& events) {
    events_list all{store_panel};
    all.insert(all.end(), events.begin(), events.end());
    return all;
}

class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        events.push_back(id);
        return 0;
    }
    events_list events;
};

using test_support::one_stereo_output;

// A project file of that name with the given number of empty layer sets.
std::string project_bytes(const std::string& name, std::size_t sets = 2) {
    project::values start;
    start.name = name;
    project made(start, one_stereo_output(), {});
    for (std::size_t i = 0; i < sets; ++i) made.append_multi(std::make_unique<dsp::sampler::multi>(made.get_host_objects()));
    std::string out;
    patch_files::create_project_chunk(out, made);
    return out;
}

// A zone without audio in the layer: the project is no longer empty.
void add_zone(dsp::sampler::layer_audio& layer) {
    dsp::sampler::zone_settings keys;
    keys.key_low = keys.key_high = keys.root_key = 60;
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
}

// Factory content, the user's folder, a library folder and the libraries' user folders below
// one temporary folder; the menu made once the test has written its files.
class fixture {
public:
    fixture() {
        for (const char* f : {"base/projects", "home/projects", "libs", "libhome", "libprefs"}) tmp.folder(f);
        settings.user_folder = tmp / "home";
    }
    fixture(const fixture&) = delete;
    fixture& operator=(const fixture&) = delete;

    std::string file(const std::string& relative, const std::string& bytes = "x") { return tmp.file(relative, bytes); }
    std::string project_file(const std::string& relative, const std::string& name = "stored", std::size_t sets = 2) {
        return tmp.file(relative, project_bytes(name, sets));
    }
    std::string read(const std::string& relative) { return testing_support::temp_folder::read(tmp / relative); }

    project_option_menu_ex& make() {
        libraries = std::make_unique<quendel::settings::oberlune_libraries>(
            files::filepath(tmp / "libprefs"), std::vector<files::filepath>{files::filepath(tmp / "libs")},
            files::filepath(tmp / "libhome"));
        libraries->read();
        access = std::make_unique<files::file_access>(files::filepath(tmp / "base"), files::filepath(tmp / "home"),
                                                      files::filepath(tmp / "libhome"), files::filepath(),
                                                      files::filepath(), files::filepath(), libraries.get());
        VST::quendel::document_menu_sources sources;
        sources.files = access.get();
        sources.libraries = libraries.get();
        sources.hd = &hd;
        menu = memory::intrusive_ptr<project_option_menu_ex>(new project_option_menu_ex(sources, engine, &listener, nullptr));
        // The project as the plug-in starts with it: nothing to save.
        oberlune::note_project_saved(engine);
        return *menu;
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
        if (from == std::string::npos) return std::string("(none) in\n").append(all);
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
        for (const auto& a : frame.responder.alerts_asked()) out.push_back(a.title + ": " + a.message);
        return out;
    }
    void answer_alert(int button) { frame.responder.queue_alert_answer(button); }
    void answer_dialog(const std::string& path) { frame.responder.queue_file_dialog_answer({true, {path}}); }
    void cancel_dialog() { frame.responder.queue_file_dialog_answer({false, {}}); }
    project& current() { return engine.get_project(); }

    testing_support::temp_folder tmp;
    quendel::settings::global_settings settings;
    hd_access hd{settings};
    std::unique_ptr<quendel::settings::oberlune_libraries> libraries;
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{one_stereo_output(), 44100.0f, {}};
    event_listener listener;
    memory::intrusive_ptr<project_option_menu_ex> menu;
    editor_test::popup_frame frame;
};

// ---- the tree ---------------------------------------------------------------------------------

TEST(ProjectMenuTree, TheTopLevelOfANewProject) {
    fixture f;
    f.make();
    f.menu->update();
    EXPECT_EQ(f.menu->get_text(), "new project");
    EXPECT_EQ(f.shown(), "[ ] load\n-----\n[ ] save (disabled)\n[ ] save as...\n-----\n[ ] clear\n"
                         "[ ] revert to saved\n-----\n[ ] project >\n  -----\n-----\n[ ] preferences >\n"
                         "  [ ] midi thru\n  [ ] remember layer editing page\n  [x] program change\n");
    // Never saved: "revert to saved" asks nothing and sends nothing.
    ASSERT_TRUE(f.choose("revert to saved"));
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_TRUE(f.listener.events.empty());
}

// The factory and the libraries sorted together, the separator, the user's own in the folder's
// order; the libraries' user folders sort in among every item, as in the layer-set menu.
TEST(ProjectMenuTree, TheFactoryTheLibrariesAndTheUsersFolders) {
    fixture f;
    f.file("base/projects/Zither Duo.qwip");
    f.file("base/projects/Demos/Ballad.qwip");
    f.file("base/projects/notes.txt");
    f.file("base/projects/.hidden.qwip");
    f.file("libs/LibA/presets/keep.qwp");
    f.file("libs/LibA/projects/Bells.QWIP");
    f.file("libs/LibB/presets/keep.qwp");
    f.file("libs/LibB/projects/Cello.qwip");
    f.file("libhome/LibA/projects/Anthem.qwip");
    f.file("home/projects/Own.qwip");
    f.file("home/projects/Mine.qwip");
    f.make();
    EXPECT_EQ(f.submenu("[ ] project >"), "[ ] project >\n  [ ] Anthem\n  [ ] Bells\n  [ ] Cello\n  [ ] Demos >\n"
                                          "    [ ] Ballad\n  [ ] Zither Duo\n  -----\n  [ ] Mine\n  [ ] Own\n");
    // Every listed file is found again through its URL.
    f.menu->prepare(nullptr, {});
    for (const char* name : {"Bells", "Cello", "Anthem", "Mine"}) {
        SCOPED_TRACE(name);
        platform::option_menu::node* item = platform::option_menu::find_item_if<VST::quendel::preset_item>(
            *f.menu, [&](const VST::quendel::preset_item& v) { return v.url.find(name) != std::string::npos; });
        ASSERT_NE(item, nullptr);
        const std::string url = project_option_menu_ex::data_of(item)->url;
        EXPECT_TRUE(VST::quendel::is_regular_file(f.access->get_file_reference_for_url(url))) << url;
    }
    f.menu->popup_closed();
    // A library filter keeps that library's folders only; the user's own stay.
    f.current().set_library_filter("LibB");
    EXPECT_EQ(f.submenu("[ ] project >"), "[ ] project >\n  [ ] Cello\n  [ ] Demos >\n    [ ] Ballad\n"
                                          "  [ ] Zither Duo\n  -----\n  [ ] Mine\n  [ ] Own\n");
}

// A library whose content lies in a folder below it: its files are listed from there and
// their URLs find them.
TEST(ProjectMenuTree, ALibrarysContentFolderIsListedAndItsFilesFoundAgain) {
    fixture f;
    f.file("libs/Keys/library.xml", "<?xml version=\"1.0\"?>\n<library name=\"Keys\" guid=\"GUID-K\" content=\"data\"/>\n");
    f.file("libs/Keys/presets/keep.qwp");
    f.file("libs/Keys/data/projects/Organ.qwip");
    f.file("libs/Keys/projects/Decoy.qwip");
    f.make();
    EXPECT_EQ(f.submenu("[ ] project >"), "[ ] project >\n  [ ] Organ\n  -----\n");
    f.menu->prepare(nullptr, {});
    platform::option_menu::node* item = platform::option_menu::find_item_if<VST::quendel::preset_item>(
        *f.menu, [](const VST::quendel::preset_item& v) { return v.url.find("Organ") != std::string::npos; });
    ASSERT_NE(item, nullptr);
    const std::string url = project_option_menu_ex::data_of(item)->url;
    EXPECT_EQ(f.access->get_file_reference_for_url(url).get_path(), (f.tmp / "libs/Keys/data/projects/Organ.qwip")) << url;
    f.menu->popup_closed();
}

TEST(ProjectMenuTree, TheCurrentFileIsCheckedWithItsFolder) {
    fixture f;
    f.file("base/projects/Demos/Ballad.qwip");
    f.file("home/projects/Ballad.qwip");
    f.make();
    f.current().set_file_url("com.files.base/projects/demos/BALLAD.qwip");
    EXPECT_EQ(f.submenu("[x] project >"), "[x] project >\n  [x] Demos >\n    [x] Ballad\n  -----\n  [ ] Ballad\n");
    // With a file "save" is offered.
    EXPECT_NE(f.shown().find("[ ] save\n"), std::string::npos);
}

// ---- the preferences --------------------------------------------------------------------------

class counting_loader : public dsp::sampler::program_change_loader {
public:
    std::unique_ptr<dsp::sampler::layer_audio> load_program(const std::string&, int32_t, int32_t) override {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

TEST(ProjectMenuPreferences, EachItemFlipsItsBitAndItsMark) {
    struct flip_case {
        const char* item;
        uint32_t bit;
        const char* marked_after; // the item's line once chosen from a new project
    };
    const flip_case cases[] = {
        {"midi thru", project_option_menu_ex::option_midi_thru, "[x] midi thru"},
        {"remember layer editing page", project_option_menu_ex::option_remember_page,
         "[x] remember layer editing page"},
        {"program change", project_option_menu_ex::option_no_program_change, "[ ] program change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        fixture f;
        f.make();
        const uint32_t before = f.current().get_flags();
        ASSERT_TRUE(f.choose(std::string("preferences / ") + c.item));
        EXPECT_EQ(f.current().get_flags(), before ^ c.bit);
        const std::string line = std::string("  ").append(c.marked_after).append("\n");
        EXPECT_NE(f.submenu("[ ] preferences >").find(line), std::string::npos);
        ASSERT_TRUE(f.choose(std::string("preferences / ") + c.item));
        EXPECT_EQ(f.current().get_flags(), before);
        EXPECT_TRUE(f.listener.events.empty());
    }
}

TEST(ProjectMenuPreferences, ProgramChangeIsCheckedExactlyWhileProgramChangesLoad) {
    fixture f;
    const int32_t layer = f.engine.new_layer()->get_id();
    f.make();
    counting_loader loader;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const bool checked = f.submenu("[ ] preferences >").find("[x] program change") != std::string::npos;
        dsp::sampler::program_change_job job(f.engine, layer, 0, 5);
        const int calls = loader.calls;
        job.load(&loader);
        EXPECT_EQ(loader.calls - calls, checked ? 1 : 0);
        ASSERT_TRUE(f.choose("preferences / program change"));
    }
}

// The MIDI input reads the word and the audio thread sets and clears its tempo bit in it while
// the menu flips the preferences: no flip is lost, none is undone (and under ThreadSanitizer,
// no access races).
TEST(ProjectMenuPreferences, FlipsWhileOtherThreadsReadAndSetTheWord) {
    fixture f;
    f.make();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> rounds{0};
    // Times the tempo bit was back after the thread cleared it: a flip that wrote a stale word.
    std::atomic<uint64_t> resurrected{0};
    std::thread host([&] {
        project& p = f.current();
        const midi::midi_message note(0x90, 60, 100, 0, 0);
        while (!stop.load(std::memory_order_relaxed)) {
            p.set_host_tempo(0, 120.0);
            f.engine.receive_midi(0, note);
            // The host's tempo goes: the second call clears the bit it set.
            p.use_internal_tempo(0);
            p.use_internal_tempo(0);
            if ((p.get_flags() & project::flag_host_tempo_seen) != 0) resurrected.fetch_add(1, std::memory_order_relaxed);
            rounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    constexpr int flips = 101;
    for (int i = 0; i < flips; ++i) {
        ASSERT_TRUE(f.choose("preferences / midi thru"));
        ASSERT_TRUE(f.choose("preferences / remember layer editing page"));
        if (i % 2 == 0) {
            ASSERT_TRUE(f.choose("preferences / program change"));
        }
    }
    while (rounds.load(std::memory_order_relaxed) < 10) std::this_thread::yield();
    stop = true;
    host.join();
    EXPECT_EQ(resurrected.load(), 0u);
    const uint32_t options = f.current().get_flags();
    EXPECT_EQ(options & project_option_menu_ex::option_midi_thru, project_option_menu_ex::option_midi_thru);
    EXPECT_EQ(options & project_option_menu_ex::option_remember_page, project_option_menu_ex::option_remember_page);
    EXPECT_EQ(options & project_option_menu_ex::option_no_program_change,
              project_option_menu_ex::option_no_program_change);
}

// ---- loading ----------------------------------------------------------------------------------

TEST(ProjectMenuLoad, AListedFileAsksOnlyWhileAZoneIsThere) {
    fixture f;
    f.project_file("home/projects/Song.qwip", "Song", 3);
    // Layers without zones: no question.
    f.engine.new_layer()->set_name("empty");
    f.make();
    ASSERT_TRUE(f.choose("project / Song"));
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_EQ(f.current().get_name(), "Song");
    EXPECT_EQ(f.current().get_multi_count(), 3u);
    EXPECT_EQ(f.current().get_file_url(), "com.files.home/projects/Song.qwip");
    EXPECT_EQ(f.listener.events, after_store(loaded_events));
    f.menu->update();
    EXPECT_EQ(f.menu->get_text(), "Song");

    // A zone in any layer (as loaded, nothing to save): the question first; Cancel keeps the
    // project.
    f.current().set_file_url("");
    add_zone(*f.engine.new_layer());
    oberlune::note_project_saved(f.engine);
    project* before = &f.current();
    f.listener.events.clear();
    f.answer_alert(1);
    ASSERT_TRUE(f.choose("project / Song"));
    EXPECT_EQ(&f.current(), before);
    EXPECT_EQ(f.listener.events, events_list{store_panel});
    f.answer_alert(0);
    ASSERT_TRUE(f.choose("project / Song"));
    EXPECT_NE(&f.current(), before);
    EXPECT_EQ(f.alerts(), (strings_list{"Holvo Oberlune: Are you sure to load this Project?",
                                        "Holvo Oberlune: Are you sure to load this Project?"}));
}

TEST(ProjectMenuLoad, LoadThroughTheDialogAlwaysAsks) {
    fixture f;
    const std::string path = f.project_file("home/projects/Other.qwip", "Other");
    f.make();
    ASSERT_TRUE(f.current().is_empty());
    // Cancelled dialog: nothing; Cancel on the question: nothing; OK: loaded. The open panel's
    // state is stored before the chooser opens, to see whether there are edits to ask about.
    f.cancel_dialog();
    ASSERT_TRUE(f.choose("load"));
    f.answer_dialog(path);
    f.answer_alert(1);
    ASSERT_TRUE(f.choose("load"));
    EXPECT_EQ(f.current().get_name(), "new project");
    EXPECT_EQ(f.listener.events, (events_list{store_panel, store_panel}));
    f.listener.events.clear();
    f.answer_dialog(path);
    f.answer_alert(0);
    ASSERT_TRUE(f.choose("load"));
    EXPECT_EQ(f.current().get_name(), "Other");
    EXPECT_EQ(f.current().get_file_url(), "com.files.home/projects/Other.qwip");
    EXPECT_EQ(f.alerts(), (strings_list{"Holvo Oberlune: Are you sure to load this Project?",
                                        "Holvo Oberlune: Are you sure to load this Project?"}));
    EXPECT_EQ(f.listener.events, after_store(loaded_events));
}

TEST(ProjectMenuLoad, AReadThatFailsInstallsNothingEndsTheLoadingStateAndSaysSoOnce) {
    struct read_case {
        const char* what;
        std::string bytes;
        events_list events;
        bool alert;
    };
    std::string truncated = project_bytes("Cut");
    truncated.resize(truncated.size() / 2);
    const read_case cases[] = {
        {"half a project", truncated, failed_read_events, true},
        {"another chunk", std::string("mltc\0\0\0\4\0\0\3\xe8", 12), failed_read_events, true},
        {"an empty file", "", {loading_ends, slots_rebuilt, full_update}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        const std::string path = f.file("home/projects/Broken.qwip", c.bytes);
        f.make();
        project* before = &f.current();
        ASSERT_TRUE(f.choose("project / Broken"));
        EXPECT_EQ(&f.current(), before);
        EXPECT_EQ(f.current().get_file_url(), "");
        EXPECT_EQ(f.listener.events, after_store(c.events));
        const strings_list alerts = f.alerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0].substr(alerts[0].size() - path.size() - 1), std::string("\n").append(path)) << alerts[0];
        }
    }
}

TEST(ProjectMenuLoad, AFileThatWentIsToldAndNothingStarts) {
    fixture f;
    f.make();
    // Listed once, gone when chosen: one alert naming it, no loading state begun.
    f.menu->load_from_url("com.files.home/projects/Gone.qwip", nullptr);
    EXPECT_TRUE(f.listener.events.empty());
    const strings_list alerts = f.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("com.files.home/projects/Gone.qwip"), std::string::npos) << alerts[0];
    // A root that is no virtual folder names nothing.
    f.menu->load_from_url("com.files.nowhere/Gone.qwip", nullptr);
    EXPECT_EQ(f.alerts().size(), 1u);
    EXPECT_TRUE(f.listener.events.empty());
}

// Every action that replaces the project asks the save question instead of its own while the
// project holds edits, before anything else: "load" opens its chooser only once the question is
// answered. "Save" writes a new project where the musician chooses and goes on, "Don't Save"
// goes on, "Cancel" (or a save dialog cancelled) leaves everything as it was and opens nothing.
TEST(ProjectMenuLoad, AModifiedProjectIsAskedToBeSavedBeforeAnythingReplacesIt) {
    const struct {
        const char* action;
        bool chooser; // "load" asks for the file to load once the question is answered
    } actions[] = {{"load", true}, {"project / Song", false}, {"clear", false}};
    const struct {
        const char* name;
        int button;
        bool save_dialog;
        bool confirmed; // the save dialog's answer
        bool replaced;
    } answers[] = {
        {"Save", 0, true, true, true},
        {"Save, no file chosen", 0, true, false, false},
        {"Don't Save", 1, false, false, true},
        {"Cancel", 2, false, false, false},
    };
    for (const auto& action : actions) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(action.action) + ", " + a.name);
            fixture f;
            const std::string song = f.project_file("home/projects/Song.qwip", "Song", 3);
            f.make();
            add_zone(*f.engine.new_layer());
            project* before = &f.current();
            f.answer_alert(a.button);
            // The file dialogs answer in the order they are asked: the save dialog first.
            if (a.save_dialog) a.confirmed ? f.answer_dialog(f.tmp / "home/projects/Kept") : f.cancel_dialog();
            if (action.chooser) f.answer_dialog(song);
            ASSERT_TRUE(f.choose(action.action));
            EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: Do you want to save this Project?"});
            EXPECT_EQ(std::filesystem::exists(f.tmp / "home/projects/Kept.qwip"), a.save_dialog && a.confirmed);
            EXPECT_EQ(&f.current() != before, a.replaced);
            if (!a.replaced) {
                EXPECT_FALSE(f.current().is_empty()) << "the zone is still there";
            }
            // The dialogs in the order they opened: what the answer asked for, then the chooser.
            strings_list opened;
            for (const auto& d : f.frame.responder.dialogs_asked())
                opened.push_back(d.kind == platform::ui::dialog_kind::save_file ? "save" : d.title);
            strings_list wanted;
            if (a.save_dialog) wanted.push_back("save");
            if (action.chooser && a.replaced) wanted.push_back("Open Project");
            EXPECT_EQ(opened, wanted);
        }
    }
}

// A project that came from a file and was edited: the question's "Save" writes that file, as
// the menu's "save" does, and asks for no file; the new project is loaded after.
TEST(ProjectMenuLoad, TheQuestionsSaveWritesAProjectsOwnFileWithoutAskingWhere) {
    for (const char* action : {"load", "project / Other", "clear"}) {
        SCOPED_TRACE(action);
        fixture f;
        f.project_file("home/projects/Song.qwip", "Song", 3);
        const std::string other = f.project_file("home/projects/Other.qwip", "Other", 1);
        f.make();
        ASSERT_TRUE(f.choose("project / Song"));
        ASSERT_EQ(f.current().get_file_url(), "com.files.home/projects/Song.qwip");
        f.engine.new_layer()->set_name("Added");
        ASSERT_TRUE(oberlune::is_project_modified(f.engine));
        f.answer_alert(0);
        if (std::string(action) == "load") f.answer_dialog(other);
        ASSERT_TRUE(f.choose(action));
        EXPECT_EQ(f.alerts(), strings_list{"Holvo Oberlune: Do you want to save this Project?"});
        // Only the chooser of "load" opened.
        EXPECT_EQ(f.frame.responder.dialogs_asked().size(), std::string(action) == "load" ? 1u : 0u);
        EXPECT_EQ(f.frame.responder.unanswered(), 0);
        const std::string saved = f.read("home/projects/Song.qwip");
        project_patch_reader reader(saved, f.engine.get_settings(), f.engine.get_services().host, false, nullptr);
        std::unique_ptr<project> back = reader.release_project();
        ASSERT_NE(back, nullptr);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < back->get_multi_count(); ++i)
            back->get_multi(i).for_each_layer([&](dsp::sampler::layer_audio& l) { names.push_back(l.get_name()); });
        EXPECT_EQ(names, strings_list{"Added"}) << "the edit is in the project's own file";
        EXPECT_NE(f.current().get_name(), "Song") << "and the action went on";
    }
}

// ---- clear and revert --------------------------------------------------------------------------

TEST(ProjectMenuClear, SixteenModifiedEmptySetsTheOldOutputsAndTheDefaultPreferences) {
    fixture f;
    f.settings.default_author_name = "Ada";
    f.settings.default_author_weblink = "ada.example";
    add_zone(*f.engine.new_layer());
    f.current().flip_flags(project_option_menu_ex::option_midi_thru | project_option_menu_ex::option_remember_page |
                           project_option_menu_ex::option_no_program_change);
    f.current().set_file_url("com.files.home/projects/Old.qwip");
    const int32_t stereo = f.current().get_stereo_outputs();
    const int32_t mono = f.current().get_mono_outputs();
    const bool surround = f.current().is_surround();
    f.make();
    project* before = &f.current();
    f.answer_alert(1);
    ASSERT_TRUE(f.choose("clear"));
    EXPECT_EQ(&f.current(), before);
    EXPECT_EQ(f.listener.events, events_list{store_panel});
    f.listener.events.clear();
    f.answer_alert(0);
    ASSERT_TRUE(f.choose("clear"));
    EXPECT_EQ(f.alerts(), (strings_list{"Holvo Oberlune: Are you sure to clear the current Project?",
                                        "Holvo Oberlune: Are you sure to clear the current Project?"}));
    project& cleared = f.current();
    EXPECT_NE(&cleared, before);
    EXPECT_EQ(cleared.get_name(), "new project");
    EXPECT_EQ(cleared.get_file_url(), "");
    EXPECT_EQ(cleared.get_info().get(patch_info::author_name), "Ada");
    ASSERT_EQ(cleared.get_multi_count(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        dsp::sampler::multi& set = cleared.get_multi(i);
        EXPECT_TRUE(set.is_empty());
        EXPECT_TRUE(set.is_modified());
        EXPECT_EQ(set.get_info().get(patch_info::author_weblink), "ada.example");
    }
    EXPECT_TRUE(cleared.is_empty());
    EXPECT_EQ(cleared.get_stereo_outputs(), stereo);
    EXPECT_EQ(cleared.get_mono_outputs(), mono);
    EXPECT_EQ(cleared.is_surround(), surround);
    EXPECT_EQ(f.listener.events,
              after_store({mixer_reset, slots_emptied, audio_editor_cleared, slots_rebuilt, full_update}));
    EXPECT_EQ(f.submenu("[ ] preferences >"),
              "[ ] preferences >\n  [ ] midi thru\n  [ ] remember layer editing page\n  [x] program change\n");
    EXPECT_NE(f.shown().find("[ ] save (disabled)\n"), std::string::npos);
}

TEST(ProjectMenuRevert, AsksAndReadsTheProjectsFileAgain) {
    fixture f;
    f.project_file("home/projects/Song.qwip", "Song", 4);
    f.make();
    ASSERT_TRUE(f.choose("project / Song"));
    f.current().append_multi(std::make_unique<dsp::sampler::multi>(f.current().get_host_objects()));
    f.listener.events.clear();
    f.answer_alert(1);
    ASSERT_TRUE(f.choose("revert to saved"));
    EXPECT_EQ(f.current().get_multi_count(), 5u);
    EXPECT_TRUE(f.listener.events.empty());
    f.answer_alert(0);
    ASSERT_TRUE(f.choose("revert to saved"));
    EXPECT_EQ(f.current().get_multi_count(), 4u);
    EXPECT_EQ(f.listener.events, loaded_events);
    EXPECT_EQ(f.alerts(), (strings_list{"Holvo Oberlune: Are you sure to revert the Project?",
                                        "Holvo Oberlune: Are you sure to revert the Project?"}));
    // The file gone: nothing, not even the question.
    std::filesystem::remove(f.tmp / "home/projects/Song.qwip");
    f.listener.events.clear();
    ASSERT_TRUE(f.choose("revert to saved"));
    EXPECT_EQ(f.alerts().size(), 2u);
    EXPECT_TRUE(f.listener.events.empty());
}

// ---- saving ----------------------------------------------------------------------------------

// Writes fail past a few bytes while it lives, even for the super-user.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(ProjectMenuSave, SaveAsThenLoadThenSaveGiveTheSameBytes) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.engine.new_layer();
    layer->set_name("Bass");
    f.current().flip_flags(project_option_menu_ex::option_midi_thru);
    f.make();
    f.answer_dialog(f.tmp / "home/projects/Song");
    ASSERT_TRUE(f.choose("save as..."));
    const std::string first = f.read("home/projects/Song.qwip");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(f.current().get_name(), "Song");
    EXPECT_EQ(f.current().get_file_url(), "com.files.home/projects/Song.qwip");
    EXPECT_EQ(f.listener.events, (events_list{store_panel}));
    f.menu->update();
    EXPECT_EQ(f.menu->get_text(), "Song");

    ASSERT_TRUE(f.choose("project / Song"));
    EXPECT_EQ(f.current().get_name(), "Song");
    f.listener.events.clear();
    // "save" writes over the file without the dialog.
    ASSERT_TRUE(f.choose("save"));
    EXPECT_EQ(f.frame.responder.dialogs_asked().size(), 1u);
    EXPECT_EQ(f.listener.events, (events_list{store_panel}));
    EXPECT_EQ(f.read("home/projects/Song.qwip"), first);
    EXPECT_TRUE(f.alerts().empty());
}

TEST(ProjectMenuSave, SaveAsksWhereWhileTheFileIsGoneOrAFolderAndSaveAsAlways) {
    fixture f;
    f.make();
    f.current().set_file_url("com.files.home/projects/Gone.qwip");
    f.answer_dialog(f.tmp / "home/projects/First.QWIP");
    ASSERT_TRUE(f.choose("save"));
    EXPECT_FALSE(f.read("home/projects/First.QWIP").empty());
    EXPECT_FALSE(std::filesystem::exists(f.tmp / "home/projects/First.QWIP.qwip"));
    EXPECT_EQ(f.current().get_name(), "First");

    f.tmp.folder("home/projects/Folder.qwip");
    f.current().set_file_url("com.files.home/projects/Folder.qwip");
    f.cancel_dialog();
    ASSERT_TRUE(f.choose("save"));
    EXPECT_EQ(f.current().get_name(), "First");

    f.current().set_file_url("com.files.home/projects/First.QWIP");
    f.cancel_dialog();
    ASSERT_TRUE(f.choose("save as..."));
    EXPECT_EQ(f.frame.responder.dialogs_asked().size(), 3u);
    EXPECT_TRUE(f.alerts().empty());
}

TEST(ProjectMenuSave, AFailedSaveKeepsTheFileTheNameAndTheUrlAndSaysSoOnce) {
    fixture f;
    f.engine.new_layer()->set_name("Lead");
    f.make();
    const std::string old_bytes = project_bytes("On Disk");
    f.file("home/projects/Song.qwip", old_bytes);
    f.current().set_file_url("com.files.home/projects/Song.qwip");
    {
        const file_size_limit limit(16);
        ASSERT_TRUE(f.choose("save"));
    }
    EXPECT_EQ(f.read("home/projects/Song.qwip"), old_bytes);
    EXPECT_EQ(f.alerts().size(), 1u);
    EXPECT_EQ(f.current().get_name(), "new project");
    EXPECT_EQ(f.current().get_file_url(), "com.files.home/projects/Song.qwip");
    // Save as into the same folder: the new name and URL are not taken either.
    f.answer_dialog(f.tmp / "home/projects/Other");
    {
        const file_size_limit limit(16);
        ASSERT_TRUE(f.choose("save as..."));
    }
    EXPECT_EQ(f.alerts().size(), 2u);
    EXPECT_EQ(f.current().get_name(), "new project");
    EXPECT_EQ(f.current().get_file_url(), "com.files.home/projects/Song.qwip");
    EXPECT_FALSE(std::filesystem::exists(f.tmp / "home/projects/Other.qwip"));
    // No temporary file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/projects"),
                            std::filesystem::directory_iterator()),
              1);
}

// ---- review -------------------------------------------------------------------------------------

TEST(ProjectMenuReview, TheOpenMenuWithItsPreferences) {
    fixture f;
    for (const char* name : {"Ballad", "Film Cue", "Groove Sketch"}) f.file(std::string("base/projects/Demos/") + name + ".qwip");
    f.file("home/projects/My Song.qwip");
    f.make();
    f.current().flip_flags(project_option_menu_ex::option_midi_thru);
    f.current().set_file_url("com.files.home/projects/My Song.qwip");
    f.shown();
    const std::vector<platform::ui::pop_up_menu> asked = f.frame.responder.menus_asked();
    ASSERT_FALSE(asked.empty());
    // Row 10 is "preferences".
    ASSERT_EQ(asked.back().items[10].title, "preferences");
    const std::string file = menu_review::path("documents", "project_menu_preferences.png");
    EXPECT_EQ(menu_review::save_open(asked.back(), {10}, platform::gui::CRect(0, 0, 520, 360), file), 2u);
}

} // namespace project_menu_test
