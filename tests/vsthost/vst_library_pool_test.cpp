#include "vsthost/vst_library_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "base/files/file_access.h"
#include "base/sync/log_capture.h"
#include "base/test_file_size_limit.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "vsthost/test_plugins.h"
#include "vsthost/vst_error.h"

namespace {

namespace fs = std::filesystem;

// Remembers what the list told its owner, in order.
class recording_owner : public vst::vst_library_pool_call_back {
public:
    void item_added(vst::vst_library_pool&, vst::vst_library_pool_item& item) override {
        calls.push_back("added " + item.get_path());
    }
    void item_probed(vst::vst_library_pool&, vst::vst_library_pool_item& item) override {
        calls.push_back("probed " + item.get_path() + (item.is_enabled() ? " enabled" : " disabled"));
    }
    void pool_changed(vst::vst_library_pool&) override { calls.push_back("changed"); }
    std::vector<std::string> calls;
};

// A plug-in folder made for one test, with copies of the test plug-ins under given names.
struct plugin_folder {
    explicit plugin_folder(const std::string& relative = "VST Plug-Ins") : root(temp.folder(relative)) {}
    testing_support::temp_folder temp;
    std::string root;
    std::string put(const std::string& relative, const std::string& plugin) {
        const fs::path target = fs::path(root) / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(plugin, target);
        return target.string();
    }
    files::filepath path() const { return files::filepath(root); }
};

std::vector<std::string> paths_of(const vst::vst_library_pool& pool) {
    std::vector<std::string> out;
    for (const vst::vst_plugin_info& info : pool.get_items()) out.push_back(info.path);
    return out;
}

TEST(vst_library_pool, finds_plugins_in_path_order_and_asks_each_once) {
    plugin_folder folder;
    folder.put("A.so", test_plugins::sine);
    folder.put(".Hidden.so", test_plugins::sine);
    folder.put("Fx/b.SO", test_plugins::sine_programs);
    folder.temp.file("VST Plug-Ins/readme.txt", "not a plug-in");
    recording_owner owner;
    vst::vst_library_pool pool(&owner);
    pool.load(folder.path());

    const auto items = pool.get_items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "A.so");
    EXPECT_EQ(items[0].name, "A");
    EXPECT_EQ(items[0].file_path, folder.root + "/A.so");
    EXPECT_EQ(items[1].path, "Fx/b.SO");
    EXPECT_EQ(items[1].name, "b");
    for (const vst::vst_plugin_info& info : items) {
        EXPECT_TRUE(info.enabled);
        EXPECT_EQ(info.unique_id, test_plugins::sine_id);
        EXPECT_EQ(info.vendor, "Holvo Test");
        EXPECT_EQ(info.category, kPlugCategSynth);
    }
    const std::vector<std::string> expected = {
        "added A.so",    "changed", "probed A.so enabled",    "changed",
        "added Fx/b.SO", "changed", "probed Fx/b.SO enabled", "changed",
    };
    EXPECT_EQ(owner.calls, expected);
    EXPECT_EQ(pool.get_load_counter(), 1);

    // Known files are not asked again.
    owner.calls.clear();
    pool.load(folder.path());
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool.get_load_counter(), 2);
}

// The probes of the plug-ins that answer, crash or fail end by themselves, so they get a limit
// that only a hang reaches (the helper starts slowly under the sanitizers, slower still on a
// busy machine); the plug-in that hangs is asked alone, with a short one.
TEST(vst_library_pool, plugins_that_crash_hang_or_fail_when_asked_are_listed_disabled) {
    struct row {
        std::chrono::milliseconds timeout;
        std::vector<std::pair<std::string, std::string>> plugins;  // name, file (empty: no shared object)
        std::vector<std::string> good;
    };
    const row rows[] = {
        {testing_support::hang_limit,
         {{"a_good.so", test_plugins::sine},
          {"b_crash.so", test_plugins::crash},
          {"d_no_entry.so", test_plugins::no_entry},
          {"e_null.so", test_plugins::null_instance},
          {"f_broken.so", ""},
          {"g_good.so", test_plugins::main_entry}},
         {"a_good", "g_good"}},
        {std::chrono::milliseconds(1000), {{"c_hang.so", test_plugins::hang}}, {}},
    };
    for (const row& r : rows) {
        plugin_folder folder;
        for (const auto& [name, file] : r.plugins) {
            if (file.empty()) folder.temp.file("VST Plug-Ins/" + name, "no shared object");
            else folder.put(name, file);
        }
        vst::vst_library_pool pool(nullptr);
        pool.set_probe_timeout(r.timeout);
        pool.load(folder.path());

        const auto items = pool.get_items();
        ASSERT_EQ(items.size(), r.plugins.size());
        for (const vst::vst_plugin_info& info : items) {
            SCOPED_TRACE(info.path);
            const bool good = std::find(r.good.begin(), r.good.end(), info.name) != r.good.end();
            EXPECT_EQ(info.enabled, good);
            EXPECT_EQ(info.unique_id, good ? test_plugins::sine_id : 0);
            EXPECT_EQ(info.vendor, good ? "Holvo Test" : "unknown");
            EXPECT_EQ(info.category, good ? kPlugCategSynth : 0);
        }
    }
}

TEST(vst_library_pool, refuses_to_list_the_program_itself) {
    plugin_folder folder;
    folder.put("Oberlune.so", test_plugins::sine);
    folder.put("Synths/oberlune.SO", test_plugins::sine);
    folder.put("Oberlune Companion.so", test_plugins::sine);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    EXPECT_EQ(paths_of(pool), std::vector<std::string>{"Oberlune Companion.so"});

    testing_support::temp_folder temp;
    files::filepath own(temp.file("Oberlune.so", "x"));
    try {
        vst::vst_library_pool_item item(own, "Oberlune.so");
        FAIL() << "no error";
    } catch (const vst::error::vst_runtime_error& e) {
        EXPECT_STREQ(e.what(), "oberlune ist not allowed as vst instrument!");
    }
}

TEST(vst_library_pool, follows_at_most_two_links_to_folders_in_a_chain) {
    plugin_folder folder;
    // elsewhere/d1 holds a link to d2, d2 a link to d3; the plug-in folder links to d1.
    const std::string elsewhere = folder.temp.folder("elsewhere");
    for (const char* d : {"d1", "d2", "d3"}) folder.temp.folder(std::string("elsewhere/") + d);
    fs::create_directory_symlink(elsewhere + "/d1", folder.root + "/l1");
    fs::create_directory_symlink(elsewhere + "/d2", elsewhere + "/d1/l2");
    fs::create_directory_symlink(elsewhere + "/d3", elsewhere + "/d2/l3");
    fs::copy_file(test_plugins::sine, elsewhere + "/d1/one.so");
    fs::copy_file(test_plugins::sine, elsewhere + "/d2/two.so");
    fs::copy_file(test_plugins::sine, elsewhere + "/d3/three.so");
    // A link to a plug-in file counts under its target's name.
    fs::copy_file(test_plugins::sine, elsewhere + "/real.so");
    fs::create_symlink(elsewhere + "/real.so", folder.root + "/Linked.so");
    fs::create_symlink(elsewhere + "/missing.so", folder.root + "/Dangling.so");

    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    const std::vector<std::string> expected = {"d1/d2/two.so", "d1/one.so", "real.so"};
    EXPECT_EQ(paths_of(pool), expected);
    EXPECT_EQ(pool.get_items()[2].file_path, elsewhere + "/real.so");
}

TEST(vst_library_pool, find_gives_the_first_plugin_of_an_id_with_a_reference) {
    plugin_folder folder;
    folder.put("B.so", test_plugins::sine);
    folder.put("a.so", test_plugins::sine);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    ASSERT_EQ(paths_of(pool), (std::vector<std::string>{"a.so", "B.so"}));

    vst::vst_library& library = pool.find(test_plugins::sine_id);
    auto& bundle = static_cast<vst::dynamic_vst_bundle_library&>(library);
    EXPECT_EQ(bundle.get_path().get_path(), folder.root + "/a.so");
    EXPECT_EQ(library.get_reference_count(), 1);
    library.release();
    try {
        pool.find(VST_FOUR_CC('n', 'o', 'n', 'e'));
        FAIL() << "no error";
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "vst plugin not found/avail!");
    }
}

TEST(vst_library_pool, a_plugin_found_through_the_list_plays_its_notes) {
    plugin_folder folder;
    folder.put("Synths/Sine.so", test_plugins::sine);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    vst::vst_library& library = pool.find(test_plugins::sine_id);
    {
        vst::vst_master master;
        vst::vst_plugin plugin(library, master);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin.dispatch(effMainsChanged, 0, 1);
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};

        midi::midi_message_list on;
        on.insert_sorted({{0x90, 81, 90}, 0}); // A5, 880 Hz
        plugin.get_midi_destination().receive_messages(on);
        plugin.process_replacing(nullptr, outputs, 256);
        for (int f = 0; f < 256; ++f)
            ASSERT_NEAR(left[f], 0.5 * std::sin(2.0 * std::numbers::pi * 880.0 * f / 44100.0), 1e-4) << f;

        midi::midi_message_list off;
        off.insert_sorted({{0x90, 81, 0}, 0}); // note-on with velocity 0 ends it too
        plugin.get_midi_destination().receive_messages(off);
        plugin.process_replacing(nullptr, outputs, 256);
        EXPECT_EQ(left, std::vector<float>(256, 0.0f));
    }
    library.release();
}

TEST(vst_library_pool, files_that_went_are_dropped_unless_a_slot_still_plays_them) {
    plugin_folder folder;
    const std::string kept = folder.put("Kept.so", test_plugins::sine);
    const std::string gone = folder.put("Gone.so", test_plugins::sine_programs);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    ASSERT_EQ(pool.size(), 2u);

    // Gone.so sorts first, so find gives its library; a slot plays it while the file goes.
    vst::vst_library& playing = pool.find(test_plugins::sine_id);
    fs::remove(gone);
    pool.load(folder.path());
    EXPECT_EQ(paths_of(pool), (std::vector<std::string>{"Gone.so", "Kept.so"}));
    playing.release();
    pool.load(folder.path());
    EXPECT_EQ(paths_of(pool), std::vector<std::string>{"Kept.so"});
    (void)kept;
}

TEST(vst_library_pool, refresh_asks_again_only_the_plugins_no_slot_uses) {
    plugin_folder folder;
    folder.put("a.so", test_plugins::sine);
    folder.put("b.so", test_plugins::sine_programs);
    recording_owner owner;
    vst::vst_library_pool pool(&owner);
    pool.load(folder.path());
    vst::vst_library& in_use = pool.find(test_plugins::sine_id); // a.so
    owner.calls.clear();
    pool.refresh(folder.path());
    const std::vector<std::string> expected = {"added b.so", "changed", "probed b.so enabled", "changed"};
    EXPECT_EQ(owner.calls, expected);
    EXPECT_EQ(paths_of(pool), (std::vector<std::string>{"a.so", "b.so"}));
    in_use.release();
}

TEST(vst_library_pool, a_missing_plugin_folder_leaves_the_list_as_it_is) {
    vst::vst_library_pool pool(nullptr);
    pool.load(files::filepath());
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.get_load_counter(), 1);
}

// The cache file "vst_settings.cfg".

const std::string bom = "\xEF\xBB\xBF";

std::string describe(const vst::vst_plugin_info& info) {
    return info.path + " | " + info.file_path + " | " + std::to_string(info.unique_id) + " | " + info.name + " | " +
           info.vendor + " | " + std::to_string(info.category) + " | " + (info.enabled ? "on" : "off");
}

std::vector<std::string> describe(const vst::vst_library_pool& pool) {
    std::vector<std::string> out;
    for (const vst::vst_plugin_info& info : pool.get_items()) out.push_back(describe(info));
    return out;
}

// One cache section, the lines as given.
std::string section(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "[" + name + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> cache_problems(const test_support::log_capture& log) {
    std::vector<std::string> out;
    for (const test_support::log_entry& e : log.at_level(4)) out.push_back(e.message);
    return out;
}

TEST(vst_library_pool, the_cache_holds_every_plugin_and_reads_back_the_same) {
    plugin_folder folder;
    folder.put("A.so", test_plugins::sine);
    folder.put("b_crash.so", test_plugins::crash);
    folder.put("Fx/c.so", test_plugins::sine_programs);
    vst::vst_library_pool pool(nullptr);
    // The helper starts slowly under the sanitizers, slower still on a busy machine.
    pool.set_probe_timeout(testing_support::hang_limit);
    pool.load(folder.path());

    const std::string id = std::to_string(test_plugins::sine_id);
    const std::string expected =
        bom + "[A]\r\npath = A.so\r\nfilepath = " + folder.root + "/A.so\r\nunique id = " + id +
        "\r\nvendor = Holvo Test\r\ncategory = 2\r\nenabled = yes\r\n" +
        // A plug-in that could not be asked keeps what it started with.
        "[b_crash]\r\npath = b_crash.so\r\nfilepath = " + folder.root +
        "/b_crash.so\r\nunique id = 0\r\nvendor = unknown\r\ncategory = 0\r\nenabled = no\r\n" +
        "[c]\r\npath = Fx/c.so\r\nfilepath = " + folder.root + "/Fx/c.so\r\nunique id = " + id +
        "\r\nvendor = Holvo Test\r\ncategory = 2\r\nenabled = yes\r\n\r\n";
    const std::string text = pool.write_cache();
    EXPECT_EQ(text, expected);

    // Read back: the same list, byte for byte the same text, and no plug-in asked again.
    recording_owner owner;
    vst::vst_library_pool again(&owner);
    again.read_cache(text);
    EXPECT_EQ(describe(again), describe(pool));
    EXPECT_EQ(again.write_cache(), text);
    again.load(folder.path());
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(describe(again), describe(pool));

    EXPECT_EQ(vst::vst_library_pool(nullptr).write_cache(), bom + "\r\n");
}

TEST(vst_library_pool, a_hostile_cache_keeps_its_sound_sections_and_says_what_it_passed_over) {
    plugin_folder folder;
    const std::string a = folder.put("A.so", test_plugins::sine);
    const std::string b = folder.put("B.so", test_plugins::sine);
    const std::string own = folder.put("Oberlune.so", test_plugins::sine);
    const std::string text_file = folder.temp.file("VST Plug-Ins/readme.txt", "no plug-in");
    const std::string folder_named_so = folder.temp.folder("VST Plug-Ins/dir.so");
    const std::string good = section("A", {"path = A.so", "filepath = " + a, "unique id = 7"});
    const std::string b_file = "filepath = " + b;

    struct hostile_case {
        const char* what;
        std::string bad; // the section after the good one
        const char* problem;
    } cases[] = {
        {"letters in the id", section("B", {"path = B.so", b_file, "unique id = 12abc"}), "unique id is no 32-bit"},
        {"an id past 32 bits", section("B", {"path = B.so", b_file, "unique id = 4294967296"}), "unique id is no"},
        {"a word for the category", section("B", {"path = B.so", b_file, "category = two"}), "category is no"},
        {"no file path", section("B", {"path = B.so", "unique id = 1"}), "no full file path"},
        {"a relative file path", section("B", {"path = B.so", "filepath = B.so"}), "no full file path"},
        {"not a plug-in file", section("B", {"path = B.so", "filepath = " + text_file}), "not a plug-in file"},
        {"a folder", section("B", {"path = B.so", "filepath = " + folder_named_so}), "not a plug-in file"},
        {"the program itself", section("B", {"path = B.so", "filepath = " + own}), "oberlune ist not allowed"},
        {"a path leading out", section("B", {"path = ../../etc/B.so", b_file}), "no path inside"},
        {"no path", section("B", {b_file}), "no path inside"},
        {"an endless vendor", section("B", {"path = B.so", b_file, "vendor = " + std::string(65, 'v')}), "vendor"},
        {"a NUL in the name", section(std::string("B\0x", 3), {"path = B.so", b_file}), "name is no file name"},
        {"an endless name", section(std::string(300, 'B'), {"path = B.so", b_file}), "name is no file name"},
        // The reader stops at a line that is not whole; what follows is the scan's to find.
        {"a line break in a name", "[Evil\r\n" + b_file + "]\r\n" + section("B", {"path = B.so", b_file}),
         "read up to a corrupt line only: CConfigFile::read() file is corrupt!"},
        {"an empty name", "[]\r\n" + section("B", {"path = B.so", b_file}), "corrupt"},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::log_capture log;
        vst::vst_library_pool pool(nullptr);
        pool.read_cache(bom + good + c.bad + "\r\n");
        EXPECT_EQ(paths_of(pool), std::vector<std::string>{"A.so"});
        const auto problems = cache_problems(log);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("vst_settings.cfg"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

TEST(vst_library_pool, a_cache_section_fills_what_it_lacks_with_the_defaults) {
    plugin_folder folder;
    const std::string a = folder.put("A.so", test_plugins::sine);
    const std::string b = folder.put("B.so", test_plugins::sine);
    const std::string c = folder.put("C.so", test_plugins::sine);
    const std::string gone = folder.put("Gone.so", test_plugins::sine);
    const std::string text =
        "stray = line before any section\r\n" +
        section("Alpha", {"PATH = A.so", "FilePath = " + a, "Unique ID = -12 ", "enabled = garbage"}) +
        section("B", {"path = B.so", "filepath = " + b, "vendor = Maker", "category=1", "enabled = ON"}) +
        section("B again", {"path = B2.so", "filepath = " + b}) + // the same file once more
        section("C", {"path = C.so", "filepath = " + c, "path = ignored.so", "enabled = no"}) +
        section("Gone", {"path = Gone.so", "filepath = " + gone});
    fs::remove(gone);
    test_support::log_capture log;
    vst::vst_library_pool pool(nullptr);
    pool.read_cache(text); // without the byte-order mark
    const std::vector<std::string> expected = {
        "A.so | " + a + " | -12 | Alpha | unknown | 0 | off",
        "B.so | " + b + " | 0 | B | Maker | 1 | on",
        "C.so | " + c + " | 0 | C | unknown | 0 | off",
    };
    EXPECT_EQ(describe(pool), expected);
    // A plug-in file that went is no problem of the cache's.
    EXPECT_TRUE(cache_problems(log).empty());
}

TEST(vst_library_pool, a_cache_full_of_rubbish_is_read_in_one_pass_and_logged_in_a_few_lines) {
    std::string text = bom;
    for (int i = 0; i < 5000; ++i) text += "[x" + std::to_string(i) + "]\r\nunique id = z\r\nkey = value\r\n";
    test_support::log_capture log;
    vst::vst_library_pool pool(nullptr);
    pool.read_cache(text);
    EXPECT_EQ(pool.size(), 0u);
    const auto problems = cache_problems(log);
    ASSERT_EQ(problems.size(), 9u);
    EXPECT_NE(problems.back().find("4992 more sections passed over"), std::string::npos) << problems.back();
}

TEST(vst_library_pool, plugins_whose_texts_would_not_read_back_are_left_out_of_the_cache) {
    plugin_folder folder;
    folder.put("Good.so", test_plugins::sine);
    // Names a person would not give, but the file system allows: written as they are, they
    // would start sections and keys of their own.
    folder.put("Evil\r\n[Injected]\r\nfilepath = .so", test_plugins::sine);
    folder.put("Evil\n.so", test_plugins::sine);
    folder.put("a]b.so", test_plugins::sine);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    ASSERT_EQ(pool.size(), 4u);

    test_support::log_capture log;
    const std::string text = pool.write_cache();
    EXPECT_EQ(cache_problems(log).size(), 3u);
    vst::vst_library_pool again(nullptr);
    again.read_cache(text);
    EXPECT_EQ(paths_of(again), std::vector<std::string>{"Good.so"});
    EXPECT_EQ(text.find("Injected"), std::string::npos);
}

TEST(vst_library_pool, a_failed_cache_write_leaves_the_old_file_whole) {
    plugin_folder folder;
    folder.put("A.so", test_plugins::sine);
    folder.put("B.so", test_plugins::sine);
    vst::vst_library_pool pool(nullptr);
    pool.load(folder.path());
    testing_support::temp_folder settings;
    const files::filepath settings_folder(settings.path());

    // No file yet: none to read, and saving makes it.
    EXPECT_EQ(vst::vst_library_pool::read_cache_file(settings_folder), "");
    pool.save_cache(settings_folder);
    const std::string file = settings / "vst_settings.cfg";
    EXPECT_EQ(testing_support::temp_folder::read(file), pool.write_cache());
    EXPECT_EQ(vst::vst_library_pool::read_cache_file(settings_folder), pool.write_cache());

    const std::string old_text = bom + "[old]\r\n";
    settings.file("vst_settings.cfg", old_text);
    {
        // The disk fills up half-way through the new text.
        testing_support::scoped_file_size_limit limit(64);
        EXPECT_THROW(pool.save_cache(settings_folder), err::exception);
    }
    EXPECT_EQ(testing_support::temp_folder::read(file), old_text);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(settings.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"vst_settings.cfg"});
}

TEST(vst_library_pool, a_cache_file_too_large_for_a_plugin_list_is_not_read) {
    testing_support::temp_folder settings;
    const std::string file = settings.file("vst_settings.cfg", bom + "[A]\r\n");
    fs::resize_file(file, vst::vst_library_pool::max_cache_file_size + 1);
    test_support::log_capture log;
    EXPECT_EQ(vst::vst_library_pool::read_cache_file(files::filepath(settings.path())), "");
    const auto problems = cache_problems(log);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("16777217 bytes"), std::string::npos) << problems[0];
    // Left for the next save to replace.
    EXPECT_EQ(fs::file_size(file), vst::vst_library_pool::max_cache_file_size + 1);
}

// A program folder tree with the plug-in folder where the virtual folders look for it.
struct program_folders : plugin_folder {
    program_folders() : plugin_folder("base/VST Plug-Ins") {}
    std::string home = temp.folder("home");
    std::unique_ptr<files::file_access> access = make_access("base");

    std::unique_ptr<files::file_access> make_access(const std::string& base) const {
        return std::make_unique<files::file_access>(files::filepath(temp / base), files::filepath(home),
                                                    files::filepath(), files::filepath(), files::filepath(),
                                                    files::filepath(), nullptr);
    }
};

TEST(vst_library_pool, loads_the_cache_and_the_plugin_folder_of_the_virtual_folders) {
    program_folders program;
    program.put("Sine.so", test_plugins::sine);
    const std::string fx = program.put("Fx/b.so", test_plugins::sine_programs);

    recording_owner first_owner;
    vst::vst_library_pool first(&first_owner);
    first.load(*program.access, "");
    EXPECT_EQ(paths_of(first), (std::vector<std::string>{"Fx/b.so", "Sine.so"}));
    EXPECT_EQ(first_owner.calls.size(), 8u);
    EXPECT_EQ(first.get_load_counter(), 1);
    const std::string text = first.write_cache();

    // The next start: everything known from the cache, nobody asked.
    recording_owner owner;
    vst::vst_library_pool next(&owner);
    next.load(*program.access, text);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(describe(next), describe(first));

    // A refresh asks again every plug-in no slot plays.
    next.refresh(*program.access, "");
    EXPECT_EQ(owner.calls.size(), 8u);
    EXPECT_EQ(describe(next), describe(first));

    // A plug-in deleted since: its section goes quietly.
    fs::remove(fx);
    test_support::log_capture log;
    vst::vst_library_pool after_delete(nullptr);
    after_delete.load(*program.access, text);
    EXPECT_EQ(paths_of(after_delete), std::vector<std::string>{"Sine.so"});
    EXPECT_TRUE(cache_problems(log).empty());

    // No plug-in folder at all: the list is what the cache knows.
    program.temp.folder("bare");
    const auto bare = program.make_access("bare");
    vst::vst_library_pool without_folder(nullptr);
    without_folder.load(*bare, text);
    EXPECT_EQ(paths_of(without_folder), std::vector<std::string>{"Sine.so"});
    EXPECT_EQ(without_folder.get_load_counter(), 1);
}

TEST(vst_library_pool, a_plugin_passed_over_in_the_cache_is_found_and_asked_again) {
    program_folders program;
    const std::string sine = program.put("Sine.so", test_plugins::sine);
    recording_owner owner;
    vst::vst_library_pool pool(&owner);
    pool.load(*program.access, bom + section("Sine", {"path = Sine.so", "filepath = " + sine, "unique id = x"}));
    const std::vector<std::string> expected = {"added Sine.so", "changed", "probed Sine.so enabled", "changed"};
    EXPECT_EQ(owner.calls, expected);
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.get_items()[0].unique_id, test_plugins::sine_id);
}

} // namespace
