#include "sys/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// A program that ends by itself is given a limit only a hang reaches (a busy machine may take
// seconds to start one); those that never end, a short one.
TEST(run_child_program, only_a_program_that_ends_well_in_time_counts) {
    struct child_case {
        const char* name;
        std::vector<std::string> argv;
        bool succeeds;
        std::string output;
        bool hangs = false;
    };
    const child_case cases[] = {
        {"answers", shell("printf hello"), true, "hello"},
        {"says nothing", shell("exit 0"), true, ""},
        {"fails", shell("printf partial; exit 3"), false, "partial"},
        {"crashes", shell("printf x; kill -SEGV $$"), false, "x"},
        {"aborts", shell("kill -ABRT $$"), false, ""},
        {"hangs", shell("while :; do :; done"), false, "", true},
        {"hangs silently in a sleep", shell("exec sleep 30"), false, "", true},
        {"talks too much", shell("head -c 100 /dev/zero"), false, ""},
        {"has no input", shell("cat; printf done"), true, "done"},
        {"stderr is not collected", shell("printf oops >&2; printf ok"), true, "ok"},
        {"arguments travel as they are", {"/bin/sh", "-c", "printf %s \"$1\"", "sh", "a b;c"}, true, "a b;c"},
        {"no such program", {"/nonexistent/program"}, false, ""},
        {"a name is not looked up on PATH", {"sh", "-c", "exit 0"}, false, ""},
        {"nothing to start", {}, false, ""},
    };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "stale";
        const std::chrono::milliseconds limit = c.hangs ? 300ms : testing_support::hang_limit;
        EXPECT_EQ(platform::sys::run_child_program(c.argv, limit, 64, output), c.succeeds);
        EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    }
}

// Started from a process with other threads busy: the helper is a new program, not a copy of
// this one, so no lock held by another thread can stop it.
TEST(run_child_program, starts_from_a_busy_multithreaded_process) {
    std::atomic<bool> busy{true};
    std::vector<std::thread> others;
    for (int i = 0; i < 4; ++i)
        others.emplace_back([&] {
            while (busy) {
                std::string churn(1000, 'x');
                (void)churn;
            }
        });
    for (int round = 0; round < 20; ++round) {
        std::string output;
        EXPECT_TRUE(platform::sys::run_child_program(shell("printf ok"), testing_support::hang_limit, 16, output)) << round;
        EXPECT_EQ(output, "ok");
    }
    busy = false;
    for (auto& t : others) t.join();
}

} // namespace
