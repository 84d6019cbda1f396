#include "base/platform/launch.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "base/test_temp_folder.h"

namespace {

std::vector<std::vector<std::string>> g_launched;
int record(const std::vector<std::string>& argv) {
    g_launched.push_back(argv);
    return 0;
}

// Replaces the launcher for one test, so nothing is really started.
struct recording_launcher {
    recording_launcher() {
        g_launched.clear();
        previous = platform::set_launcher(&record);
    }
    ~recording_launcher() { platform::set_launcher(previous); }
    platform::launcher previous;
};

TEST(Launch, OpensWithAnArgumentVectorAndNeverAShell) {
    testing_support::temp_folder tmp;
    const std::string file = tmp.file("manual.pdf", "");
    recording_launcher launcher;
    using argv = std::vector<std::string>;
    struct row {
        const char* what;
        std::function<void()> action;
        std::vector<argv> expected;
    };
    const std::string hostile = "https://holvo.example/a b;rm -rf ~ $(reboot) `id` | cat";
    const row rows[] = {
        {"empty web link", [] { platform::open_web_link(""); }, {}},
        {"web link", [] { platform::open_web_link("www.holvo.example/help"); },
         {{"xdg-open", "http://www.holvo.example/help"}}},
        {"web link with its scheme", [] { platform::open_web_link(" https://holvo.example/a "); },
         {{"xdg-open", "https://holvo.example/a"}}},
        {"web link with a port", [] { platform::open_web_link("holvo.example:8080/a"); },
         {{"xdg-open", "http://holvo.example:8080/a"}}},
        {"web link to a file", [] { platform::open_web_link("file:///etc/passwd"); }, {}},
        {"web link to a script", [] { platform::open_web_link("javascript:alert(1)"); }, {}},
        {"web link to a handler", [] { platform::open_web_link("x-handler:run"); }, {}},
        {"empty url", [] { platform::open_url(""); }, {}},
        {"url with shell text", [&] { platform::open_url(hostile); }, {{"xdg-open", hostile}}},
        {"url looking like an option", [] { platform::open_url("--manual"); }, {}},
        {"url with NUL", [] { platform::open_url(std::string("http://a\0b", 10)); }, {}},
        {"invalid file", [] { platform::open_file(files::filepath()); }, {}},
        {"file", [&] { platform::open_file(files::filepath(file)); }, {{"xdg-open", file}}},
        {"show file", [&] { platform::show_in_finder(files::filepath(file)); }, {{"xdg-open", tmp.path()}}},
        {"show folder", [&] { platform::show_in_finder(files::filepath(tmp.path())); }, {{"xdg-open", tmp.path()}}},
        {"show nothing", [] { platform::show_in_finder(files::filepath()); }, {}},
    };
    for (const row& r : rows) {
        g_launched.clear();
        r.action();
        EXPECT_EQ(g_launched, r.expected) << r.what;
    }
}

} // namespace
