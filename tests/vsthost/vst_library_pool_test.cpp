#include "vsthost/vst_library_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "base/test_temp_folder.h"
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
    testing_support::temp_folder temp;
    std::string root = temp.folder("VST Plug-Ins");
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

TEST(vst_library_pool, plugins_that_crash_hang_or_fail_when_asked_are_listed_disabled) {
    plugin_folder folder;
    folder.put("a_good.so", test_plugins::sine);
    folder.put("b_crash.so", test_plugins::crash);
    folder.put("c_hang.so", test_plugins::hang);
    folder.put("d_no_entry.so", test_plugins::no_entry);
    folder.put("e_null.so", test_plugins::null_instance);
    folder.temp.file("VST Plug-Ins/f_broken.so", "no shared object");
    folder.put("g_good.so", test_plugins::main_entry);
    vst::vst_library_pool pool(nullptr);
    pool.set_probe_timeout(std::chrono::milliseconds(300));
    pool.load(folder.path());

    const auto items = pool.get_items();
    ASSERT_EQ(items.size(), 7u);
    for (const vst::vst_plugin_info& info : items) {
        SCOPED_TRACE(info.path);
        const bool good = info.name == "a_good" || info.name == "g_good";
        EXPECT_EQ(info.enabled, good);
        EXPECT_EQ(info.unique_id, good ? test_plugins::sine_id : 0);
        EXPECT_EQ(info.vendor, good ? "Holvo Test" : "unknown");
        EXPECT_EQ(info.category, good ? kPlugCategSynth : 0);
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

} // namespace
