// The plug-in instance's holder of the six browsers over the test's folders: the order its
// informations are made and undone in (also when one fails), the accessors on the current
// type and what a type outside 0 to 5 gets from each, the audio filters that only the audio
// browser keeps, the audio and MIDI settings, the six recent lists, and the browser keys the
// key menus read through it.
#include "editor/browser/global_obl_browser_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/test_wait.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/core/editor_fixture.h"
#include "editor/core/oberlune_editor_factory.h"
#include "layer_browser_fixture.h"

namespace {

using quendel::global_obl_browser_info;
using holder_strings = std::vector<std::string>;

// Hears the informations come and go; throws at the one it is told to.
class order_hook : public quendel::browser_construction_hook {
public:
    void made(int32_t type) override {
        if (type == fail_at) throw err::runtime_error("cannot start the browser thread!");
        heard.push_back("made " + std::to_string(type));
    }
    void undone(int32_t type) override { heard.push_back("undone " + std::to_string(type)); }
    holder_strings heard;
    int32_t fail_at = -1;
};

struct holder_fixture : layer_test::layer_fixture {
    std::unique_ptr<global_obl_browser_info> make_holder() {
        quendel::browser_roots roots;
        roots.layers = files::filepath(tmp / layers);
        auto made = std::make_unique<global_obl_browser_info>(roots, global().get_file_access(),
                                                              global().get_libraries(), engine());
        EXPECT_TRUE(browser_test::wait_idle(made->audio));
        EXPECT_TRUE(browser_test::wait_idle(made->layers));
        EXPECT_TRUE(browser_test::wait_idle(made->layer_sets));
        EXPECT_TRUE(browser_test::wait_idle(made->projects));
        EXPECT_TRUE(browser_test::wait_idle(made->sections));
        EXPECT_TRUE(browser_test::wait_idle(made->midi_files));
        return made;
    }
};

struct scoped_hook {
    explicit scoped_hook(quendel::browser_construction_hook* hook) { global_obl_browser_info::construction_hook = hook; }
    ~scoped_hook() { global_obl_browser_info::construction_hook = nullptr; }
};

TEST(GlobalBrowserInfo, MakesItsSixInformationsInOrderAndUndoesThemInReverse) {
    holder_fixture f;
    order_hook hook;
    scoped_hook installed(&hook);
    browser_test::log_capture log;
    auto holder = f.make_holder();
    EXPECT_EQ(hook.heard, (holder_strings{"made 4", "made 0", "made 1", "made 2", "made 3", "made 5"}));
    EXPECT_EQ(log.count({"global_obl_browser_info initialized."}), 1);
    EXPECT_EQ(holder->browser_type, 0);
    hook.heard.clear();
    holder.reset();
    EXPECT_EQ(hook.heard, (holder_strings{"undone 5", "undone 3", "undone 2", "undone 1", "undone 0", "undone 4"}));
}

// The fourth (projects) fails: the three made before go again, the last made first, each
// joining its worker (the sanitizers see no thread left touching them).
TEST(GlobalBrowserInfo, AFailingConstructorUndoesTheOnesMadeBeforeInReverse) {
    holder_fixture f;
    order_hook hook;
    hook.fail_at = global_obl_browser_info::type_projects;
    scoped_hook installed(&hook);
    browser_test::log_capture log;
    EXPECT_THROW(f.make_holder(), err::runtime_error);
    EXPECT_EQ(hook.heard, (holder_strings{"made 4", "made 0", "made 1", "undone 1", "undone 0", "undone 4"}));
    EXPECT_EQ(log.count({"global_obl_browser_info initialized."}), 0);
}

// A type outside 0 to 5: the four accessors raise their texts, the others answer 0 or
// nothing, and nothing of the six browsers changes.
TEST(GlobalBrowserInfo, ATypeOutsideZeroToFiveRaisesFromTheFourAndIsIgnoredByTheOthers) {
    holder_fixture f;
    auto holder = f.make_holder();
    global_obl_browser_info& h = *holder;
    const uint64_t generation = h.layers.get_generation();
    for (const int32_t type : {7, -1, 6}) {
        SCOPED_TRACE(type);
        h.browser_type = type;
        const auto message_of = [](auto&& call) {
            try {
                call();
            } catch (const err::runtime_error& e) {
                return std::string(e.what());
            }
            return std::string("no error");
        };
        EXPECT_EQ(message_of([&] { (void)h.get_search_string(); }),
                  "global_obl_browser_info::get_search_string() failed!");
        EXPECT_EQ(message_of([&] { (void)h.get_search_type_filter(); }),
                  "global_obl_browser_info.get_search_type_filter() browser type not valid!");
        EXPECT_EQ(message_of([&] { (void)h.get_browser_display_config(); }),
                  "global_obl_browser_info.get_browser_display_config() browser type not valid!");
        EXPECT_EQ(message_of([&] { (void)h.get_cur_file_path_name(); }),
                  "global_obl_browser_info.get_cur_file_path_name() browser type not valid!");
        h.set_search_string("pad");
        h.commit_search_string("pad");
        h.set_search_type_filter(3);
        h.set_date_filter(7);
        h.set_show_details(false);
        h.set_auto_preview(false);
        h.set_import_layout(0x101);
        h.set_browser_key(60);
        h.clear_recent_searches();
        h.reset_search();
        h.clear_search();
        h.refresh();
        h.go_back();
        h.go_forward();
        EXPECT_FALSE(h.is_scanning());
        EXPECT_FALSE(h.can_go_back());
        EXPECT_FALSE(h.can_go_forward());
        EXPECT_TRUE(h.get_recent_searches().empty());
        EXPECT_EQ(h.get_date_filter(), 0);
        EXPECT_FALSE(h.get_show_details());
        EXPECT_EQ(h.get_auto_preview(), 0);
        EXPECT_EQ(h.get_import_layout(), 0);
        EXPECT_EQ(h.get_browser_key(), 0);
    }
    h.browser_type = global_obl_browser_info::type_layers;
    // No browser saw any of it: no new scan, no stored value.
    EXPECT_EQ(h.layers.get_generation(), generation);
    EXPECT_EQ(h.layers.search_string, "");
    EXPECT_EQ(h.layers.search_type_filter, -1);
    EXPECT_EQ(h.layers.date_filter, 0);
    EXPECT_TRUE(h.layers.show_details);
    EXPECT_TRUE(h.audio.auto_preview);
    EXPECT_EQ(h.audio.import_layout, 769);
    EXPECT_EQ(h.audio.import_key, 36);
    for (int32_t type = 0; type < global_obl_browser_info::type_count; ++type) {
        h.browser_type = type;
        EXPECT_TRUE(h.get_recent_searches().empty()) << type;
    }
}

// Each accessor reaches the current type's own information.
TEST(GlobalBrowserInfo, TheAccessorsActOnTheCurrentTypesInformation) {
    holder_fixture f;
    auto holder = f.make_holder();
    global_obl_browser_info& h = *holder;
    h.browser_type = global_obl_browser_info::type_sections;
    EXPECT_EQ(&h.get_browser_display_config(), &h.sections.display_config);
    h.set_search_type_filter(2);
    h.set_search_string("bass");
    EXPECT_EQ(h.sections.search_string, "bass");
    EXPECT_EQ(h.sections.search_type_filter, 2);
    EXPECT_EQ(h.get_search_string(), "bass");
    EXPECT_EQ(h.get_cur_file_path_name(), "/");
    h.set_date_filter(30);
    EXPECT_EQ(h.sections.date_filter, 30);
    EXPECT_EQ(h.layers.date_filter, 0);
    EXPECT_TRUE(browser_test::wait_idle(h.sections));
    h.browser_type = global_obl_browser_info::type_layers;
    EXPECT_EQ(h.get_search_string(), "");
    EXPECT_EQ(h.get_search_type_filter(), -1);
    EXPECT_EQ(h.get_date_filter(), 0);
}

// The audio filters live only in the audio browser: stored and its list rebuilt while it is
// current, ignored (and read as 0) for any other type.
TEST(GlobalBrowserInfo, TheAudioFiltersWorkOnlyWhileTheAudioBrowserIsCurrent) {
    holder_fixture f;
    auto holder = f.make_holder();
    global_obl_browser_info& h = *holder;
    struct filter {
        const char* name;
        void (global_obl_browser_info::*set)(int32_t);
        int32_t (global_obl_browser_info::*get)() const;
        int32_t quendel::audio_browser_info::*stored;
        int32_t value;
    } filters[] = {
        {"rate", &global_obl_browser_info::set_samplerate_filter, &global_obl_browser_info::get_samplerate_filter,
         &quendel::audio_browser_info::sample_rate_filter, 44100},
        {"bits", &global_obl_browser_info::set_bits_filter, &global_obl_browser_info::get_bits_filter,
         &quendel::audio_browser_info::bit_depth_filter, 24},
        {"channels", &global_obl_browser_info::set_channels_filter, &global_obl_browser_info::get_channels_filter,
         &quendel::audio_browser_info::channel_filter, 2},
        {"file type", &global_obl_browser_info::set_file_type_filter, &global_obl_browser_info::get_file_type_filter,
         &quendel::audio_browser_info::file_type_filter, 3},
    };
    quendel::audio_browser_info& audio = h.audio;
    for (const filter& x : filters) {
        SCOPED_TRACE(x.name);
        h.browser_type = global_obl_browser_info::type_layers;
        (h.*x.set)(x.value);
        EXPECT_EQ(audio.*x.stored, 0) << "ignored for the layers";
        h.browser_type = global_obl_browser_info::type_audio_files;
        audio.set_anchor_row(3);  // a rebuild lets the anchor go
        (h.*x.set)(x.value);
        EXPECT_EQ(audio.*x.stored, x.value);
        EXPECT_EQ(audio.get_anchor_row(), -1) << "the list was rebuilt";
        audio.set_anchor_row(3);
        (h.*x.set)(x.value);
        EXPECT_EQ(audio.get_anchor_row(), 3) << "the same value rebuilds nothing";
        EXPECT_EQ((h.*x.get)(), x.value);
        h.browser_type = global_obl_browser_info::type_layers;
        EXPECT_EQ((h.*x.get)(), 0) << "read as 0 for the layers";
        h.browser_type = global_obl_browser_info::type_midi_files;
        EXPECT_EQ((h.*x.get)(), 0) << "and for the MIDI files";
    }
}

// The audio and MIDI settings at start, and which type keeps which.
TEST(GlobalBrowserInfo, TheAudioAndMidiSettingsStartAsThePartSaysAndStayWithTheirType) {
    holder_fixture f;
    auto holder = f.make_holder();
    global_obl_browser_info& h = *holder;
    const struct {
        int32_t type;
        int32_t auto_preview, file_tempo, layout, key;
    } starts[] = {
        {global_obl_browser_info::type_audio_files, 1, 0, 769, 36},
        {global_obl_browser_info::type_midi_files, 0, 1, 769, 36},
        {global_obl_browser_info::type_layers, 0, 0, 0, 0},
        {global_obl_browser_info::type_projects, 0, 0, 0, 0},
    };
    for (const auto& s : starts) {
        h.browser_type = s.type;
        EXPECT_EQ(h.get_auto_preview(), s.auto_preview) << s.type;
        EXPECT_EQ(h.get_preview_at_file_tempo(), s.file_tempo) << s.type;
        EXPECT_EQ(h.get_import_layout(), s.layout) << s.type;
        EXPECT_EQ(h.get_browser_key(), s.key) << s.type;
    }
    h.browser_type = global_obl_browser_info::type_midi_files;
    h.set_auto_preview(true);
    h.set_import_layout(0x311);
    h.set_browser_key(48);
    h.set_preview_at_file_tempo(false);
    EXPECT_TRUE(h.midi_files.auto_preview);
    EXPECT_EQ(h.midi_files.import_layout, 0x311);
    EXPECT_EQ(h.midi_files.import_key, 48);
    EXPECT_FALSE(h.midi_files.preview_at_file_tempo);
    EXPECT_TRUE(h.audio.auto_preview);
    EXPECT_EQ(h.audio.import_layout, 769);
    EXPECT_EQ(h.audio.import_key, 36);
}

// The browser keys through the interface the key menus read: the current type's (audio and
// MIDI only) and the audio browser's whatever the current type is.
TEST(GlobalBrowserInfo, TheBrowserKeysThroughTheKeyMenusInterface) {
    holder_fixture f;
    auto holder = f.make_holder();
    VST::quendel::browser_key_info& keys = *holder;
    holder->browser_type = global_obl_browser_info::type_audio_files;
    keys.set_browser_key(40);
    EXPECT_EQ(holder->audio.import_key, 40);
    EXPECT_EQ(keys.get_audio_browser_key(), 40);
    holder->browser_type = global_obl_browser_info::type_midi_files;
    EXPECT_EQ(keys.get_browser_key(), 36);
    keys.set_browser_key(72);
    EXPECT_EQ(holder->midi_files.import_key, 72);
    EXPECT_EQ(keys.get_audio_browser_key(), 40);
    keys.set_audio_browser_key(50);
    EXPECT_EQ(holder->audio.import_key, 50);
    holder->browser_type = global_obl_browser_info::type_layer_sets;
    EXPECT_EQ(keys.get_browser_key(), 0);
    keys.set_browser_key(90);  // kept by no one
    EXPECT_EQ(holder->audio.import_key, 50);
    EXPECT_EQ(holder->midi_files.import_key, 72);
}

// The recent lists: most recent first, each text once, at most 20, empty texts ignored, and
// each browser type with its own list.
TEST(GlobalBrowserInfo, EachTypeKeepsItsOwnRecentSearches) {
    holder_fixture f;
    auto holder = f.make_holder();
    global_obl_browser_info& h = *holder;
    h.add_recent_search("pad");
    h.add_recent_search("bass");
    h.add_recent_search("bass");  // already the most recent: unchanged
    EXPECT_EQ(h.get_recent_searches(), (holder_strings{"bass", "pad"}));
    h.add_recent_search("pad");  // an older one: to the front
    EXPECT_EQ(h.get_recent_searches(), (holder_strings{"pad", "bass"}));
    h.add_recent_search("");
    EXPECT_EQ(h.get_recent_searches(), (holder_strings{"pad", "bass"}));
    h.add_recent_search("Pad");  // bytes compare: another text
    EXPECT_EQ(h.get_recent_searches(), (holder_strings{"Pad", "pad", "bass"}));

    for (int i = 0; i < 20; ++i) h.add_recent_search("w" + std::to_string(i));
    holder_strings expected;
    for (int i = 19; i >= 0; --i) expected.push_back("w" + std::to_string(i));
    EXPECT_EQ(h.get_recent_searches(), expected) << "the 21st drops the oldest";

    h.browser_type = global_obl_browser_info::type_midi_files;
    EXPECT_TRUE(h.get_recent_searches().empty());
    h.commit_search_string("kick");
    EXPECT_EQ(h.get_recent_searches(), holder_strings{"kick"});
    EXPECT_EQ(h.midi_files.search_string, "kick");
    h.clear_recent_searches();
    EXPECT_TRUE(h.get_recent_searches().empty());
    h.browser_type = global_obl_browser_info::type_layers;
    EXPECT_EQ(h.get_recent_searches(), expected) << "clearing one type's list keeps the others";
    EXPECT_TRUE(browser_test::wait_idle(h.midi_files));
}

// ---- in the plug-in ------------------------------------------------------------------------------------

std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The count once a thread that is ending on its own has gone (a loaded machine may show it for a
// while after the call that let it go); one that stays is still counted at the hang limit.
std::size_t settled_thread_count(std::size_t expected) {
    testing_support::wait_until([&] { return thread_count() == expected; },
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    return thread_count();
}

// Content of 2,000 layer files; plug-ins made as the host makes them (the editor from the
// installed factory) and deleted while their browsers scan it. Each deletion supersedes the
// scans and joins the seven workers; no thread is left and the sanitizers see nothing touch a
// freed browser.
TEST(GlobalBrowserInfoInThePlugin, APlugInDeletedWhileItsBrowsersScanLeavesNoThread) {
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
    const std::string bytes = layer_test::layer_fixture::layer_bytes();
    for (int i = 0; i < 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "content/layers/layer %04d.qwil", i);
        tmp.file(name, bytes);
    }
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end ui_scope{ui};
    App::install_editor_factory(nullptr);
    {
        // Without the factory (the plug-in's own tests): no editor, so no browser and no worker.
        auto* bare = new App::CVSTEffect(&gui_test::recording_host);
        EXPECT_EQ(bare->getEditor(), nullptr);
        const std::size_t bare_threads = thread_count();
        bare->getAeffect()->dispatcher(bare->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
        auto* full = new App::CVSTEffect(&gui_test::recording_host);
        EXPECT_EQ(thread_count(), bare_threads + 7) << "six browsers and the mapping page's";
        full->getAeffect()->dispatcher(full->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
    }
    const std::size_t before = thread_count();
    int mid_scan = 0;
    double longest_ms = 0;
    for (int round = 0; round < 20; ++round) {
        auto* plugin = new App::CVSTEffect(&gui_test::recording_host);
        auto* editor = static_cast<CVSTEffectEditor*>(plugin->getEditor());
        ASSERT_NE(editor, nullptr);
        mid_scan += editor->global_browser_info->layers.is_scanning();
        const auto start = std::chrono::steady_clock::now();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        longest_ms = std::max(
            longest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        EXPECT_EQ(settled_thread_count(before), before) << round;
    }
    App::install_editor_factory(nullptr);
    EXPECT_GT(mid_scan, 0) << "some deletion came while the layers were still being read";
    // Measured, not asserted: timings belong to the benchmarks.
    std::printf("longest plug-in deletion while scanning: %.1f ms (%d of 20 mid-scan)\n", longest_ms, mid_scan);
}

// The browsers live with the plug-in: a closed and reopened window finds the layer browser's
// folder, selection, sort column and search as they were, its new list on the same model.
class BrowserAcrossOpenings : public ::testing::Test, public editor_test::editor_fixture {};

TEST_F(BrowserAcrossOpenings, TheLayerBrowserKeepsItsFolderSelectionSortAndSearch) {
    const std::string bytes = layer_test::layer_fixture::layer_bytes();
    for (const char* name : {"content/layers/Strings/Violins.qwil", "content/layers/Strings/Cellos.qwil",
                             "content/layers/Pad.qwil"})
        tmp.file(name, bytes);
    with_standard_areas();
    global_obl_browser_info& h = *editor->global_browser_info;
    quendel::layer_browser_info& layers = h.layers;
    layers.reset_home_tree();
    ASSERT_TRUE(browser_test::wait_idle(layers));
    ASSERT_TRUE(open());
    layers.rebuild_visible_list();
    holder_strings rows = browser_test::row_names(layers);
    const auto strings_row = int32_t(std::find(rows.begin(), rows.end(), "Strings") - rows.begin());
    ASSERT_LT(std::size_t(strings_row), rows.size());
    layers.toggle_folder(strings_row);  // the folder open
    ASSERT_TRUE(browser_test::wait_idle(layers));
    layers.set_sort_order(1, true);
    layers.rebuild_visible_list();
    rows = browser_test::row_names(layers);
    const auto violins = int32_t(std::find(rows.begin(), rows.end(), "  Violins.qwil") - rows.begin());
    ASSERT_LT(std::size_t(violins), rows.size());
    layers.select_row(violins);
    h.set_search_type_filter(13);
    const std::string path = layers.current_path;
    const int32_t sort = layers.sort_column;
    holder_strings selected;
    for (const auto& row : layers.visible_list)
        if (row.flags & files::browser_flag_selected) selected.push_back(row.item->name);
    ASSERT_EQ(selected.size(), 1u);

    dispatch(effEditClose);
    ASSERT_TRUE(open());
    auto* list = dynamic_cast<quendel::layer_browser_display*>(editor->controls[550]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(&list->info, &layers);
    EXPECT_EQ(layers.current_path, path);
    EXPECT_EQ(browser_test::row_names(layers), rows);
    EXPECT_EQ(layers.sort_column, sort);
    EXPECT_TRUE(layers.descending);
    EXPECT_EQ(h.get_search_type_filter(), 13);
    holder_strings still;
    for (const auto& row : layers.visible_list)
        if (row.flags & files::browser_flag_selected) still.push_back(row.item->name);
    EXPECT_EQ(still, selected);
    // And a search set with the window closed is there when it opens.
    dispatch(effEditClose);
    h.set_search_string("Cel");
    ASSERT_TRUE(open());
    EXPECT_EQ(h.get_search_string(), "Cel");
    ASSERT_TRUE(browser_test::wait_idle(layers));
}

} // namespace
