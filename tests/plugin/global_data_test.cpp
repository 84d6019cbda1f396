#include "plugin/global_data.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/log/logbook.h"
#include "fx/core/wave_tables.h"
#include "base/private_mounts.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"

namespace {

using oberlune::global_data;
using testing_support::temp_folder;

// Every folder of the process-wide state points into a test folder.
class GlobalData : public ::testing::Test {
protected:
    GlobalData() {
        env.set_program_folders(tmp);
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

// A user's "Midi Programs" is the program-change folder; no second one is made beside it.
TEST_F(GlobalData, TheProgramChangeFolderIsFoundWhateverItsLetterCase) {
    tmp.file("docs/HOLVO/Oberlune/layers/Midi Programs/Bank 001/000 piano.qwil", "x");
    global_data::holder state;
    EXPECT_TRUE(std::filesystem::equivalent(state->get_program_change_folder().get_path(),
                                            tmp / "docs/HOLVO/Oberlune/layers/Midi Programs"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "docs/HOLVO/Oberlune/layers/midi programs"));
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

// Starts with the log folder on a full disk and something to log (a broken preference file):
// no start leaves a log file behind, empty or cut short.
TEST_F(GlobalData, StartsOnAFullLogDiskLeaveNoLogFileBehind) {
    tmp.file("prefs/libraries.xml", "<libraries><library name=\"A\" location=\"/no/such/folder\"/><libr");
    testing_support::full_folder full(tmp.folder("logs"));
    ASSERT_TRUE(full.made());
    for (int start = 0; start < 2; ++start) {
        { global_data::holder state; }
        EXPECT_EQ(full.files(), std::vector<std::string>{}) << start;
        EXPECT_FALSE(corvath::logbook::instance().get_log_file().is_valid()) << start;
    }
}

// A host that returns from main with the plug-in open and its disk reads queued: the
// process-wide workers stop before the statics they use go, and the pools keep what the open
// plug-in still holds, so every run ends cleanly. Each run loads the whole shared object (about
// a second under the sanitizers): 8 runs by default, OBERLUNE_EXIT_RUNS=50 for a longer check.
TEST_F(GlobalData, AHostThatExitsWithoutClosingThePlugInExitsCleanly) {
    // Long enough to stream from disk: two seconds each, roots an octave apart.
    const std::vector<float> tone = [] {
        std::vector<float> t(88200);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = 0.25f * std::sin(float(i) * 0.05f);
        return t;
    }();
    tmp.folder("kit");
    for (const char* name :
         {"tone_C1.wav", "tone_C2.wav", "tone_C3.wav", "tone_C4.wav", "tone_C5.wav", "tone_C6.wav"}) {
        audiofiles::wave_file_writer writer(tmp / ("kit/" + std::string(name)), 1, 44100);
        const float* channels[] = {tone.data()};
        writer.write(channels, tone.size());
        writer.finish();
    }
    const char* set = std::getenv("OBERLUNE_EXIT_RUNS");
    const int runs = set && std::atoi(set) > 0 ? std::atoi(set) : 8;
    const int at_once = 4;
    std::vector<std::string> failures;
    for (int first = 0; first < runs; first += at_once) {
        std::vector<std::pair<pid_t, std::string>> running;
        for (int run = first; run < std::min(runs, first + at_once); ++run) {
            const std::string output = tmp / ("run" + std::to_string(run) + ".txt");
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            std::string program = OBERLUNE_EXIT_HOST, plugin = OBERLUNE_PLUGIN_FILE, kit = tmp / "kit";
            char* argv[] = {program.data(), plugin.data(), kit.data(), nullptr};
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            running.emplace_back(pid, output);
        }
        for (const auto& [pid, output] : running) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
            std::ifstream text(output);
            std::stringstream all;
            all << text.rdbuf();
            failures.push_back((WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status))) +
                               ":\n" + all.str().substr(0, 4000));
        }
    }
    EXPECT_EQ(failures.size(), 0u) << runs
                                   << " runs; the first failure: " << (failures.empty() ? "" : failures[0]);
}

// A preference file that is a named pipe, a folder or a socket (a prank, a broken sync tool)
// never hangs the host at load: the plug-in starts within a second with its defaults and says
// which file it passed over. The host is a process of its own, killed when it hangs.
TEST_F(GlobalData, APreferenceFileThatIsNoRegularFileNeverHangsTheStart) {
    enum kind { named_pipe, folder, socket_file };
    const auto make = [](const std::string& path, kind k) {
        if (k == named_pipe) return mkfifo(path.c_str(), 0644) == 0;
        if (k == folder) return ::mkdir(path.c_str(), 0755) == 0;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        path.copy(address.sun_path, path.size());
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (s >= 0) ::close(s);
        return bound;
    };
    const char* kind_names[] = {"a named pipe", "a folder", "a socket"};
    for (const char* file : {"settings.cfg", "libraries.xml", "vst_settings.cfg"}) {
        for (kind k : {named_pipe, folder, socket_file}) {
            const std::string what = std::string(file) + " as " + kind_names[k];
            std::filesystem::remove_all(tmp / "prefs");
            std::filesystem::remove_all(tmp / "logs");
            tmp.folder("prefs");
            tmp.folder("logs");
            ASSERT_TRUE(make(tmp / ("prefs/" + std::string(file)), k)) << what;

            const std::string output = tmp / "host.txt";
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            std::string program = OBERLUNE_EXIT_HOST, plugin = OBERLUNE_PLUGIN_FILE, none = "-", blocks = "1";
            std::string close = "close";
            char* argv[] = {program.data(), plugin.data(), none.data(), blocks.data(), close.data(), nullptr};
            pid_t pid = 0;
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            int status = 0;
            bool ended = false;
            // A start takes moments; only a host that hangs reaches the limit.
            ended = testing_support::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ended) {
                ::kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            std::ifstream text(output);
            std::stringstream said;
            said << text.rdbuf();
            ASSERT_TRUE(ended) << what << ": the host hung at load";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ":\n" << said.str().substr(0, 4000);
            std::printf("%s: started in %.2f s\n", what.c_str(), seconds);
            // The log names the file it passed over.
            std::string logged;
            for (const auto& entry : std::filesystem::directory_iterator(tmp / "logs")) {
                std::ifstream log(entry.path());
                std::stringstream all;
                all << log.rdbuf();
                logged += all.str();
            }
            EXPECT_NE((logged + said.str()).find(file), std::string::npos) << what << ": no line names the file";
            // The start reads the defaults, never the bytes of a device: a file the plug-in
            // writes itself may take the name (by a rename), a folder keeps it.
            struct stat info {};
            ASSERT_EQ(::lstat((tmp / ("prefs/" + std::string(file))).c_str(), &info), 0) << what;
            if (k == folder) {
                EXPECT_TRUE(S_ISDIR(info.st_mode)) << what;
            }
        }
    }
}

} // namespace
