#include "sys/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

int say(int fd, const std::string& text) { return ::write(fd, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 9; }

TEST(run_in_child, only_a_child_that_ends_well_in_time_counts) {
    struct child_case {
        const char* name;
        std::function<int(int)> work;
        bool succeeds;
        std::string output;
    };
    const child_case cases[] = {
        {"answers", [](int fd) { return say(fd, "hello"); }, true, "hello"},
        {"says nothing", [](int) { return 0; }, true, ""},
        {"fails", [](int fd) { return say(fd, "partial"), 3; }, false, "partial"},
        {"throws", [](int) -> int { throw std::runtime_error("no"); }, false, ""},
        {"crashes", [](int fd) { return say(fd, "x"), ::raise(SIGSEGV); }, false, "x"},
        {"aborts", [](int) -> int { ::abort(); }, false, ""},
        {"hangs", [](int) { for (;;) ::pause(); return 0; }, false, ""},
        {"talks too much", [](int fd) { return say(fd, std::string(100, 'a')); }, false, ""},
        {"exits on its own", [](int fd) { return say(fd, "ok"), ::_exit(0), 1; }, true, "ok"},
    };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "stale";
        EXPECT_EQ(platform::sys::run_in_child(c.work, std::chrono::milliseconds(200), 64, output), c.succeeds);
        EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    }
}

TEST(run_in_child, the_parent_is_untouched_by_what_the_child_changes) {
    int value = 1;
    std::string output;
    EXPECT_TRUE(platform::sys::run_in_child([&](int) { value = 2; return 0; }, std::chrono::milliseconds(2000), 16,
                                            output));
    EXPECT_EQ(value, 1);
}

} // namespace
