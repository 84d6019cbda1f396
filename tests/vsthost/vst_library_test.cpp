#include "vsthost/vst_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "base/sync/log_capture.h"
#include "base/test_temp_folder.h"
#include "vsthost/test_plugins.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"

namespace {

static_assert(std::is_base_of_v<err::runtime_error, vst::error::vst_runtime_error>);
static_assert(std::is_base_of_v<err::runtime_error, vst::error::vst_library_runtime_error>);
static_assert(std::is_base_of_v<vst::error::vst_library_runtime_error, vst::error::cannot_find_vst_plugin_entry>);
static_assert(std::is_base_of_v<vst::error::vst_library_runtime_error, vst::error::cannot_create_vst_plugin_instance>);
static_assert(std::is_base_of_v<err::runtime_error, platform::error::cannot_open_dynamic_lib>);

// The message an instance creation fails with, and that the library is left unloaded.
template <class Error>
std::string creation_error(vst::dynamic_vst_bundle_library& library) {
    vst::vst_master master;
    try {
        vst::vst_plugin plugin(library, master);
    } catch (const Error& e) {
        EXPECT_FALSE(library.is_loaded());
        EXPECT_EQ(library.get_reference_count(), 0);
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return std::string();
}

TEST(dynamic_vst_bundle_library, files_that_are_no_plugins_give_the_library_errors) {
    testing_support::temp_folder folder;
    const std::string broken = folder.file("Broken.so", "not a shared object");
    const std::string deleted = folder.file("Deleted.so", "soon gone");
    files::filepath broken_path(broken), deleted_path(deleted);
    std::filesystem::remove(deleted);
    files::filepath no_entry_path(test_plugins::no_entry), null_path(test_plugins::null_instance);

    vst::dynamic_vst_bundle_library broken_library(broken_path);
    EXPECT_EQ(creation_error<platform::error::cannot_open_dynamic_lib>(broken_library),
              "cannot open library bundle!\n filepath: " + broken);
    vst::dynamic_vst_bundle_library deleted_library(deleted_path);
    EXPECT_EQ(creation_error<platform::error::cannot_open_dynamic_lib>(deleted_library),
              "cannot open library bundle!\n filepath: " + deleted);
    vst::dynamic_vst_bundle_library no_entry_library(no_entry_path);
    EXPECT_EQ(creation_error<vst::error::cannot_find_vst_plugin_entry>(no_entry_library),
              "cannot find a valid extern entry function!\n filepath: " + test_plugins::no_entry);
    vst::dynamic_vst_bundle_library null_library(null_path);
    EXPECT_EQ(creation_error<vst::error::cannot_create_vst_plugin_instance>(null_library),
              "cannot create vst plugin instance!\n filepath: " + test_plugins::null_instance);
}

TEST(dynamic_vst_bundle_library, logs_what_it_finds_and_creates) {
    test_support::log_capture log;
    files::filepath path(test_plugins::sine);
    vst::dynamic_vst_bundle_library library(path);
    EXPECT_FALSE(library.is_loaded());
    // Asking for the id makes a temporary instance and lets the code go again.
    EXPECT_EQ(library.get_unique_id(), test_plugins::sine_id);
    EXPECT_FALSE(library.is_loaded());
    EXPECT_EQ(library.get_reference_count(), 0);
    const auto lines = log.at_level(8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "new vst library found: " + test_plugins::sine);
    EXPECT_EQ(lines[1].message, "creating instance: " + test_plugins::sine);
    EXPECT_EQ(lines[1].targets, 3);
    // Known now: no second instance.
    EXPECT_EQ(library.get_unique_id(), test_plugins::sine_id);
    EXPECT_EQ(log.at_level(8).size(), 2u);
}

TEST(dynamic_vst_bundle_library, stays_loaded_while_any_instance_holds_it) {
    files::filepath path(test_plugins::sine);
    vst::dynamic_vst_bundle_library library(path);
    vst::vst_master master;
    auto first = std::make_unique<vst::vst_plugin>(library, master);
    {
        vst::vst_plugin second(library, master);
        EXPECT_EQ(library.get_reference_count(), 2);
    }
    EXPECT_TRUE(library.is_loaded());
    first.reset();
    EXPECT_FALSE(library.is_loaded());
    // And loads again for the next one.
    vst::vst_plugin third(library, master);
    EXPECT_TRUE(library.is_loaded());
}

} // namespace
