#include "plugin/global_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/log/logbook.h"
#include "fx/core/wave_tables.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"

namespace {

using oberlune::global_data;
using testing_support::temp_folder;

// Every folder of the process-wide state points into a test folder.
class GlobalData : public ::testing::Test {
protected:
    GlobalData() {
        env.set("OBERLUNE_PREFS_DIR", tmp.folder("prefs"));
        env.set("OBERLUNE_LOG_DIR", tmp.folder("logs"));
        env.set("OBERLUNE_CONTENT_DIR", tmp.folder("content"));
        env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
    }
    ~GlobalData() override { EXPECT_EQ(global_data::get_holder_count(), 0); }

    std::vector<std::string> log_files() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / "logs")) out.push_back(entry.path());
        return out;
    }

    temp_folder tmp;
    testing_support::scoped_environment env;
};

// The oscillator tables exist before any instance renders: built on the audio thread they
// held the first block up and made a second worker wait.
TEST_F(GlobalData, TheProcessWideStateBuildsTheWaveTables) {
    // ctest runs every test in a process of its own; a whole run of the executable may have
    // built them already.
    if (dsp::wave_tables_built()) GTEST_SKIP() << "an earlier test of this process built the tables";
    global_data::holder state;
    EXPECT_TRUE(dsp::wave_tables_built());
}

TEST_F(GlobalData, InstancesShareOneStateAndTheLastFreesIt) {
    tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\ndebug mode = yes\r\nrf-hdd blocksize = 5000\r\n");
    {
        global_data::holder first;
        EXPECT_EQ(global_data::get_holder_count(), 1);
        {
            global_data::holder second;
            EXPECT_EQ(&*first, &*second);
            EXPECT_EQ(global_data::get_holder_count(), 2);
        }
        EXPECT_EQ(global_data::get_holder_count(), 1);
        EXPECT_EQ(first->get_settings().rf_hdd_blocksize, 4096);
        EXPECT_TRUE(first->get_settings().debug_mode);
        EXPECT_EQ(first->get_user_folder().get_path(), tmp / "docs/HOLVO/Oberlune");
        EXPECT_EQ(first->get_content_base().get_path(), tmp / "content");
        EXPECT_TRUE(std::filesystem::is_directory(tmp / "docs/HOLVO/Oberlune/layers/midi programs"));
        EXPECT_TRUE(std::filesystem::exists(tmp / "prefs/vst_settings.cfg"));
        EXPECT_TRUE(std::filesystem::exists(tmp / "prefs/libraries.xml"));
        EXPECT_EQ(corvath::logbook::instance().get_file_threshold(), corvath::log_debug);
    }
    corvath::logbook::instance().drain();
    const std::vector<std::string> logs = log_files();
    ASSERT_EQ(logs.size(), 1u);
    const std::string text = temp_folder::read(logs[0]);
    EXPECT_EQ(text.rfind("Holvo Oberlune version 1.0.3\r\n", 0), 0u) << text;
    for (const char* line : {"global_data: initializing logbook", "start convert task", "start audio task",
                             "initialize audio pools", "initialize vst plugins", "vst plugins initialized"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_LT(text.find("start convert task"), text.find("initialize audio pools"));

    // A new first instance builds a new state.
    global_data::holder again;
    EXPECT_EQ(global_data::get_holder_count(), 1);
}

TEST_F(GlobalData, InstancesOnManyThreadsBuildAndFreeOnce) {
    for (int round = 0; round < 5; ++round) {
        constexpr int thread_count = 4;
        std::vector<global_data*> seen(thread_count, nullptr);
        std::atomic<int> arrived{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < thread_count; ++i)
            threads.emplace_back([&, i] {
                ++arrived;
                while (!go) std::this_thread::yield();
                global_data& data = global_data::acquire();
                seen[std::size_t(i)] = &data;
                // Everyone holds the state at once before anyone lets go.
                ++arrived;
                while (arrived < 2 * thread_count) std::this_thread::yield();
                global_data::release();
            });
        while (arrived < thread_count) std::this_thread::yield();
        go = true;
        for (std::thread& t : threads) t.join();
        for (global_data* data : seen) EXPECT_EQ(data, seen[0]);
        EXPECT_EQ(global_data::get_holder_count(), 0);
    }
    global_data::release(); // one release too many is ignored
    EXPECT_EQ(global_data::get_holder_count(), 0);
}

TEST_F(GlobalData, TeardownDeletesTempFilesOlderThanADay) {
    const std::string old_file = tmp.file("docs/HOLVO/Oberlune/temp/old.tmp", "old");
    const std::string new_file = tmp.file("docs/HOLVO/Oberlune/temp/new.tmp", "new");
    std::filesystem::last_write_time(old_file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(30));
    { global_data::holder state; }
    EXPECT_FALSE(std::filesystem::exists(old_file));
    EXPECT_TRUE(std::filesystem::exists(new_file));
}

TEST_F(GlobalData, BrokenFilesStillLetThePlugInStart) {
    tmp.file("prefs/settings.cfg", "[Setup\r\n\x01\x02");
    tmp.file("prefs/libraries.xml", "<libraries><library name=\"A\" location=\"/no/such/folder\"/><libr");
    tmp.file("prefs/vst_settings.cfg", "[\r\n=====");
    tmp.folder("docs/HOLVO/Oberlune/libraries/Pads/presets");
    global_data::holder state;
    EXPECT_EQ(state->get_settings().write_text(), quendel::settings::global_settings().write_text());
    const auto libraries = state->get_libraries().get_libraries();
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_FALSE(libraries[0].is_valid());
    // The settings window's rescan drops it and finds the library of the user folder.
    state->get_libraries().rescan();
    ASSERT_EQ(state->get_libraries().get_libraries().size(), 1u);
    EXPECT_EQ(state->get_libraries().get_libraries()[0].name, "Pads");
    EXPECT_TRUE(state->get_file_access().is_known_root("com.files.addon"));
}

} // namespace
