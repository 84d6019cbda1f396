#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <setjmp.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "base/log/crash_handler.h"
#include "base/log/logbook.h"
#include "base/platform/folders.h"
#include "base/test_environment.h"
#include "log_test_support.h"

// Each case crashes a child process that set the process-wide logbook up as the plug-in
// does, then reads the log the child left behind.
namespace {

using testing_support::file_names_in;
using testing_support::only_file_in;
using testing_support::run_in_child;
using testing_support::temp_folder;

const std::string crash_line_end = " (critical)\tcrash!\r\n";

// In the child: a logbook that writes errors to the test's log folder, and the crash handler
// installed over the given previous handler of sig.
void set_up_child(int sig, void (*previous)(int)) {
    signal(sig, previous);
    corvath::logbook_impl& book = corvath::logbook::instance();
    book.set_log_folder(platform::get_log_path());
    book.set_header("Holvo Oberlune test\r\n");
    book.set_thresholds(4, 0, 0);
    corvath::logbook::install_crash_handler();
}

void exit_42(int) {
    _exit(42);
}

// Points the log folder of the children into a folder of the test's own.
class CrashHandler : public testing::Test {
protected:
    CrashHandler() { env.set("OBERLUNE_LOG_DIR", tmp.path()); }

    temp_folder tmp;
    testing_support::scoped_environment env;
};

TEST_F(CrashHandler, CrashBeforeAnyEntryMakesTheLogFile) {
    const int status = run_in_child([] {
        set_up_child(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
    const std::vector<std::string> names = file_names_in(tmp.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        names[0], std::regex(R"(Log_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_\d{16}\.log)")))
        << names[0];
    const std::string text = temp_folder::read(tmp / names[0]);
    EXPECT_TRUE(std::regex_match(
        text, std::regex("Holvo Oberlune test\r\n\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \\(critical\\)\tcrash!\r\n")))
        << text;
}

TEST_F(CrashHandler, RealFaultIsAppendedToTheExistingLog) {
    const int status = run_in_child([] {
        set_up_child(SIGSEGV, SIG_DFL);
        corvath::logbook::message("before the crash", 4, 1);
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
    const std::string text = only_file_in(tmp.path());
    EXPECT_EQ(text.rfind("Holvo Oberlune test\r\n", 0), 0u) << text;
    const std::size_t before = text.find(" (error)\t\tbefore the crash\r\n");
    const std::size_t crash = text.find(crash_line_end);
    ASSERT_NE(before, std::string::npos) << text;
    ASSERT_NE(crash, std::string::npos) << text;
    EXPECT_LT(before, crash);
    EXPECT_EQ(crash + crash_line_end.size(), text.size()) << "crash! is the last line";
}

TEST_F(CrashHandler, HandlerInstalledBeforeIsCalledAfterTheEntry) {
    const int status = run_in_child([] {
        set_up_child(SIGABRT, &exit_42);
        corvath::logbook::install_crash_handler(); // a second call must not chain to itself
        abort();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    const std::string text = only_file_in(tmp.path());
    EXPECT_NE(text.find(crash_line_end), std::string::npos) << text;
    EXPECT_EQ(text.find(crash_line_end), text.rfind(crash_line_end)) << "one entry";
}

TEST_F(CrashHandler, TerminationAndIgnoredSignalsAreNoCrash) {
    const int terminated = run_in_child([] {
        set_up_child(SIGSEGV, SIG_DFL);
        raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(terminated) && WTERMSIG(terminated) == SIGTERM) << "status " << terminated;

    const int ignored = run_in_child([] {
        set_up_child(SIGFPE, SIG_IGN);
        raise(SIGFPE); // the host ignores what others send it
    });
    EXPECT_TRUE(WIFEXITED(ignored) && WEXITSTATUS(ignored) == 0) << "status " << ignored;
    EXPECT_TRUE(file_names_in(tmp.path()).empty());
}

TEST_F(CrashHandler, ThresholdsApplyToTheCrashEntry) {
    const int status = run_in_child([] {
        set_up_child(SIGILL, SIG_DFL);
        corvath::logbook::instance().set_thresholds(2, 0, 0);
        raise(SIGILL);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGILL) << "status " << status;
    EXPECT_TRUE(file_names_in(tmp.path()).empty());
}

sigjmp_buf g_recovery_point;

void jump_back(int) {
    siglongjmp(g_recovery_point, 1);
}

// Gives the signal back to the default action and returns: the fault comes again and ends
// the process.
void give_up(int sig) {
    signal(sig, SIG_DFL);
}

void touch_forbidden_page() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// A host that handles SIGSEGV itself hears of the fault first; only a fault that ends the
// process is a crash.
TEST_F(CrashHandler, AHostHandlerDecidesBeforeTheFaultCountsAsACrash) {
    const int recovered = run_in_child([] {
        set_up_child(SIGSEGV, &jump_back);
        if (sigsetjmp(g_recovery_point, 1) == 0) touch_forbidden_page();
        corvath::logbook::message("recovered", 4, 1);
        corvath::logbook::instance().drain();
        _exit(0);
    });
    EXPECT_TRUE(WIFEXITED(recovered) && WEXITSTATUS(recovered) == 0) << "status " << recovered;
    const std::string text = only_file_in(tmp.path());
    EXPECT_NE(text.find("recovered"), std::string::npos) << text;
    EXPECT_EQ(text.find(crash_line_end), std::string::npos) << "no crash for a fault the host recovered from";

    for (const std::string& name : file_names_in(tmp.path())) std::filesystem::remove(tmp.path() + "/" + name);
    const int gave_up = run_in_child([] {
        set_up_child(SIGSEGV, &give_up);
        touch_forbidden_page();
    });
    EXPECT_TRUE(WIFSIGNALED(gave_up) && WTERMSIG(gave_up) == SIGSEGV) << "status " << gave_up;
    EXPECT_NE(only_file_in(tmp.path()).find(crash_line_end), std::string::npos);
}

// What the library leaves behind when it is unloaded: the handlers it found, and no alternate
// stack of its own on the thread that installed it.
TEST_F(CrashHandler, RemovingPutsBackThePreviousHandlersAndStack) {
    const int status = run_in_child([] {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr); // whatever a sanitizer gave this thread: ours is to be seen
        set_up_child(SIGSEGV, &exit_42);
        stack_t stack{};
        if (sigaltstack(nullptr, &stack) != 0 || (stack.ss_flags & SS_DISABLE)) _exit(1);
        corvath::crash_log::uninstall();
        struct sigaction now;
        sigaction(SIGSEGV, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != &exit_42) _exit(2);
        sigaction(SIGABRT, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) _exit(3);
        if (sigaltstack(nullptr, &stack) != 0 || !(stack.ss_flags & SS_DISABLE)) _exit(4);
        corvath::crash_log::uninstall(); // a second time changes nothing
        raise(SIGSEGV);                  // straight to the host's handler
        _exit(5);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_TRUE(file_names_in(tmp.path()).empty()) << "no crash entry once removed";
}

} // namespace
