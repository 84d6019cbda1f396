// The browser's worker: postings that supersede a scan held inside an entry without waiting for
// it, searches whose words change while they run, rescans of a folder in place, folder
// openings queued behind a running scan, the alias budget, hidden names, reads only of changed
// files, destruction while the worker is held, a full queue, and a folder of hostile entries.
// The hook holds the worker where a test needs it; nothing sleeps.
#include "editor/browser/browser_worker.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "browser_test_kind.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/core/editor_fixture.h"

namespace {

using browser_test::gate_hook;
using browser_test::log_capture;
using browser_test::row_names;
using browser_test::test_browser;
using browser_test::test_item;
using browser_test::test_row;
using browser_test::wait_idle;
using strings_list = std::vector<std::string>;

struct worker_fixture {
    testing_support::temp_folder tmp;
    gate_hook hook;
    std::unique_ptr<test_browser> browser;

    test_browser& make(const std::string& root = "r") {
        browser = std::make_unique<test_browser>(strings_list{tmp.folder(root)});
        browser->set_scan_hook(&hook);
        return *browser;
    }
    ~worker_fixture() {
        // The hook goes with the fixture: the browser first.
        browser.reset();
    }
    strings_list rows() {
        EXPECT_TRUE(wait_idle(*browser));
        browser->rebuild_visible_list();
        return row_names(*browser);
    }
};

TEST(browser_worker, AHomeTreePostingNeverWaitsForTheHeldEntryAndStartsFromAnEmptyRoot) {
    worker_fixture f;
    for (const char* name : {"a.qwil", "b.qwil", "held.qwil", "z.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    test_browser& b = f.make();
    const int reads = test_item::reads();
    f.hook.hold_at("held.qwil");
    b.reset_home_tree();
    ASSERT_TRUE(f.hook.wait_arrived());
    // The worker is inside the entry: the posting returns at once and the root is empty.
    b.reset_home_tree();
    EXPECT_TRUE(b.is_scanning());
    EXPECT_EQ(row_names(b), strings_list{});
    f.hook.release();
    EXPECT_EQ(f.rows(), (strings_list{"a.qwil", "b.qwil", "held.qwil", "z.qwil"}));
    // The held entry of the superseded scan was never read: two reads before it, four anew.
    EXPECT_EQ(test_item::reads() - reads, 6);
    EXPECT_EQ(f.hook.jobs(), 2);
}

TEST(browser_worker, ASearchChangedWhileItRunsShowsOnlyTheNewWords) {
    worker_fixture f;
    for (const char* name : {"apple1.qwil", "apple2.qwil", "pear1.qwil", "sub/apple3.qwil", "sub/pear2.qwil"})
        f.tmp.file(std::string("r/") + name, "x");
    test_browser& b = f.make();
    f.hook.hold_at("pear1.qwil");
    b.set_search_string("apple");
    ASSERT_TRUE(f.hook.wait_arrived());
    b.set_search_string("pear");
    f.hook.release();
    EXPECT_EQ(f.rows(), (strings_list{"pear1.qwil", "pear2.qwil"}));
    // Spaces only: no words, the browser browses again.
    b.set_search_string("   ");
    EXPECT_EQ(f.rows(), (strings_list{"apple1.qwil", "apple2.qwil", "pear1.qwil", "sub"}));
}

TEST(browser_worker, AVisibleUpdateKeepsTheItemsAndRescansOnlyTheFolderAsked) {
    worker_fixture f;
    f.tmp.file("r/A/x.qwil", "x");
    f.tmp.file("r/A/B/y.qwil", "x");
    f.tmp.file("r/C/z.qwil", "x");
    f.tmp.file("r/top.qwil", "x");
    test_browser& b = f.make();
    b.reset_home_tree();
    ASSERT_TRUE(wait_idle(b));
    b.toggle_folder(0);                  // A
    ASSERT_EQ(f.rows().at(1), "  B");
    b.toggle_folder(1);                  // B
    ASSERT_EQ(f.rows().at(4), "C");
    b.toggle_folder(4);                  // C
    EXPECT_EQ(f.rows(), (strings_list{"A", "  B", "    y.qwil", "  x.qwil", "C", "  z.qwil", "top.qwil"}));
    std::vector<test_row> before;
    b.get_visible_list(before);
    // "/" rescans everything and keeps every item as it was: none is read again.
    const int reads = test_item::reads();
    f.hook.forget_seen();
    b.update_visible_tree("/");
    ASSERT_TRUE(wait_idle(b));
    std::vector<test_row> after;
    b.get_visible_list(after);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].item, before[i].item) << i;
    EXPECT_EQ(test_item::reads(), reads);
    // A folder: that folder and its open sub-folder, nothing else.
    f.hook.forget_seen();
    b.update_visible_tree("/A");
    ASSERT_TRUE(wait_idle(b));
    strings_list seen = f.hook.seen();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (strings_list{"B", "x.qwil", "y.qwil"}));
}

TEST(browser_worker, OpeningAFolderRowQueuesItsScanBehindTheRunningOne) {
    worker_fixture f;
    f.tmp.file("r/A/inside.qwil", "x");
    for (const char* name : {"m.qwil", "n.qwil", "o.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    test_browser& b = f.make();
    b.reset_home_tree();
    ASSERT_TRUE(wait_idle(b));
    f.tmp.file("r/p.qwil", "x");
    f.hook.hold_at("m.qwil");
    b.refresh();
    ASSERT_TRUE(f.hook.wait_arrived());
    const uint64_t generation = b.get_generation();
    b.toggle_folder(0);  // A: its scan waits behind the running one, which is not superseded
    EXPECT_EQ(b.get_generation(), generation);
    f.hook.release();
    EXPECT_EQ(f.rows(), (strings_list{"A", "  inside.qwil", "m.qwil", "n.qwil", "o.qwil", "p.qwil"}));
    EXPECT_EQ(f.hook.jobs(), 3);
}

TEST(browser_worker, TheAliasBudgetBoundsLinksAndHiddenNamesNeverAppear) {
    worker_fixture f;
    f.tmp.file("target/t.qwil", "x");
    f.tmp.file("r/plain.qwil", "x");
    f.tmp.file("r/.hidden.qwil", "x");
    f.tmp.file("r/.folder/x.qwil", "x");
    std::filesystem::create_directory_symlink(f.tmp / "target", f.tmp / "r/linked");
    std::filesystem::create_symlink(f.tmp / "r/plain.qwil", f.tmp / "r/plain link.qwil");
    test_browser& b = f.make();
    const struct {
        int32_t budget;
        strings_list rows;
    } cases[] = {
        {0, {"plain.qwil"}},
        {1, {"linked", "plain link.qwil", "plain.qwil"}},
    };
    for (const auto& c : cases) {
        b.reset_home_tree();
        ASSERT_TRUE(wait_idle(b));
        {
            // Emptied, then scanned here with the budget, as the worker would.
            b.reset_home_tree();
            ASSERT_TRUE(wait_idle(b));
            platform::sys::scoped_lock<platform::sys::critical_region> hold(b.get_region());
            b.get_root().children.clear();
            b.get_root().by_file.clear();
        }
        files::browser_scan_context context;
        context.generation = b.get_generation();
        b.scan_folder(b.get_root(), b.roots[0], c.budget, context);
        b.rebuild_visible_list();
        EXPECT_EQ(row_names(b), c.rows) << c.budget;
    }
    b.set_search_string("x");
    EXPECT_EQ(f.rows(), strings_list{});
}

TEST(browser_worker, AnUnchangedFileIsReadOnceAndAChangedOneAgain) {
    worker_fixture f;
    const std::string file = f.tmp.file("r/one.qwil", "x");
    browser_test::set_file_time(file, 1000);
    test_browser& b = f.make();
    const int reads = test_item::reads();
    b.reset_home_tree();
    ASSERT_TRUE(wait_idle(b));
    for (int i = 0; i < 3; ++i) {
        b.refresh();
        ASSERT_TRUE(wait_idle(b));
    }
    EXPECT_EQ(test_item::reads() - reads, 1);
    const int32_t count = b.get_change_count();
    browser_test::set_file_time(file, 2000);
    b.refresh();
    ASSERT_TRUE(wait_idle(b));
    EXPECT_EQ(test_item::reads() - reads, 2);
    EXPECT_GT(b.get_change_count(), count);
}

TEST(browser_worker, DeletingTheBrowserWhileTheWorkerIsHeldRunsNoQueuedJob) {
    worker_fixture f;
    for (const char* name : {"a.qwil", "b.qwil"}) f.tmp.file(std::string("r/") + name, "x");
    test_browser& b = f.make();
    f.hook.hold_at("a.qwil");
    b.reset_home_tree();
    ASSERT_TRUE(f.hook.wait_arrived());
    for (int i = 0; i < 3; ++i) b.post_visible_tree_job("/");
    EXPECT_TRUE(b.is_scanning());
    std::atomic<bool> deleting{false};
    std::thread releaser([&] {
        while (!deleting.load()) std::this_thread::yield();
        f.hook.release();
    });
    deleting = true;
    f.browser.reset();  // returns once the entry is let go
    releaser.join();
    EXPECT_EQ(f.hook.jobs(), 1);
}

TEST(browser_worker, AFullQueueDropsFolderScansWithALogLine) {
    worker_fixture f;
    f.tmp.file("r/a.qwil", "x");
    test_browser& b = f.make();
    log_capture log;
    f.hook.hold_at("a.qwil");
    b.reset_home_tree();
    ASSERT_TRUE(f.hook.wait_arrived());
    // The held job has left the queue: 1024 more fit, the rest are dropped.
    for (std::size_t i = 0; i < files::async_browser_task::job_capacity + 3; ++i) b.post_visible_tree_job("/");
    f.hook.release();
    EXPECT_TRUE(wait_idle(b));
    EXPECT_EQ(log.count({"a rescan of /", "skipped", "full"}), 3) << testing::PrintToString(log.lines());
    EXPECT_EQ(f.rows(), strings_list{"a.qwil"});
}

// One small tree of everything a folder can hold that is no file of the kind.
TEST(browser_worker, HostileEntriesAreSkippedWithALogLineEachAndTheRestIsListed) {
    worker_fixture f;
    const std::string r = f.tmp.folder("r");
    const std::string invalid_utf8 = "bad\xff\xfe.qwil";
    const std::string long_name = std::string(250, 'n') + ".qwil";
    const strings_list good{"%s.qwil", "-leading.qwil", invalid_utf8, "good.qwil", "line\nbreak.qwil", long_name};
    for (const std::string& name : good) f.tmp.file("r/" + name, "x");
    f.tmp.file("r/sub/deep.qwil", "x");
    f.tmp.file("r/doomed.qwil", "x");
    f.tmp.file("r/doomed folder/x.qwil", "x");
    ASSERT_EQ(mkfifo((r + "/trap.qwip").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock_path = r + "/sock";
    ASSERT_LT(sock_path.size(), sizeof address.sun_path);
    std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    namespace fs = std::filesystem;
    fs::create_directory_symlink(r, r + "/self");
    fs::create_symlink(r + "/nothing", r + "/dangling");
    fs::create_symlink(r + "/loop2", r + "/loop1");
    fs::create_symlink(r + "/loop1", r + "/loop2");
    fs::create_directory_symlink("/proc", r + "/proc link");
    fs::create_symlink("/dev/zero", r + "/zero");
    const bool as_root = geteuid() == 0;
    f.tmp.file("r/locked/secret.qwil", "x");
    chmod((r + "/locked").c_str(), 0);
    if (as_root) std::printf("[ skipped  ] the unreadable folder: the tests run as root, who reads every folder\n");

    test_browser& b = f.make();
    f.hook.on_entry = [](const files::filepath& entry) {
        // Listed, then gone before it is read.
        if (entry.get_name() == "doomed.qwil" || entry.get_name() == "doomed folder")
            fs::remove_all(entry.get_path());
    };
    log_capture log;
    b.reset_home_tree();
    strings_list rows = f.rows();
    std::sort(rows.begin(), rows.end());
    strings_list expected = good;
    for (const char* folder : {"locked", "self", "sub"}) expected.push_back(folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    for (const char* skipped : {"trap.qwip", "sock", "dangling", "loop1", "loop2", "doomed.qwil", "doomed folder",
                                "proc link", "zero"})
        EXPECT_EQ(log.count({"skipped", r + "/" + skipped}), 1) << skipped << "\n" << testing::PrintToString(log.lines());

    // The unreadable folder, opened: its scan ends in one line, the rest stays.
    const strings_list shown = row_names(b);
    const auto locked = std::find(shown.begin(), shown.end(), "locked");
    ASSERT_NE(locked, shown.end());
    b.toggle_folder(int32_t(locked - shown.begin()));
    ASSERT_TRUE(wait_idle(b));
    if (!as_root) {
        EXPECT_EQ(log.count({"skipped", r + "/locked"}), 1);
    }
    // A search walks the folder linking to itself a bounded number of times and ends.
    b.set_search_string("qwil");
    rows = f.rows();
    std::sort(rows.begin(), rows.end());
    expected = good;
    expected.push_back("deep.qwil");
    if (as_root) expected.push_back("secret.qwil");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    close(sock);
    chmod((r + "/locked").c_str(), 0700);
}

// A host that ends its process without closing the plug-in (a quick quit, a crash elsewhere):
// the exit handlers run while the browsers' workers scan. The child process, this program run
// again for the test below, makes the plug-in and opens the editor, lets the mapping page's
// audio browser read a long mount table for its volumes and leaves from inside that read.
// Its workers must stop before the statics they read go (under AddressSanitizer the read met a
// destroyed table of file system names).
constexpr const char* exit_child_variable = "OBERLUNE_BROWSER_EXIT_CHILD";

TEST(browser_worker_exit, Child) {
    if (std::getenv(exit_child_variable) == nullptr) GTEST_SKIP() << "run by AHostThatExitsWhileARootScanRuns";
    editor_test::editor_fixture f;
    ASSERT_TRUE(f.open());
    quendel::audio_browser_info& browser = *f.editor->mapping_browser_info;
    std::string mounts;
    // Kernel mount points: each line is classified by its type and passed over.
    for (int i = 0; i < 200000; ++i) mounts += "none /proc/m" + std::to_string(i) + " ext4 rw 0 0\n";
    browser.mount_table = mounts;
    const uint64_t jobs_before = browser.get_jobs_run();
    browser.reset_home_tree();
    // Leave once the scan has begun: it reads the table for a good while after.
    testing_support::wait_until([&] { return browser.get_jobs_run() != jobs_before; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::fflush(nullptr);
    std::exit(0);
}

TEST(browser_worker_exit, AHostThatExitsWhileARootScanRunsExitsCleanly) {
    testing_support::temp_folder tmp;
    const std::string output = tmp / "child.txt";
    std::vector<std::string> words = {"/proc/self/exe", "--gtest_filter=browser_worker_exit.Child"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {std::string(exit_child_variable) + "=1"};
    // The plug-in is left open on purpose: what it holds at exit is no leak.
    const char* asan = std::getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    // The child leaves without removing its temporary folders: they lie in this test's own.
    variables.push_back("TMPDIR=" + tmp.folder("child's temporary folder"));
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0 && std::string(*e).rfind("TMPDIR=", 0) != 0)
            variables.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream text(output);
    std::stringstream said;
    said << text.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << ":\n" << said.str().substr(0, 6000);
    EXPECT_EQ(said.str().find("Sanitizer"), std::string::npos) << said.str().substr(0, 6000);
}

} // namespace
