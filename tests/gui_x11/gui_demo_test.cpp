// The demo program runs under the test's Xvfb and writes its screenshots for review: on the
// toolkit page and on a page of the control gallery. It ends cleanly however its window goes.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/test_wait.h"
#include "gui/bitmap.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CBitmap;
using platform::gui::CColor;

// The demo's exit code with the options; -1 when it did not end normally.
int run_demo(const std::string& options) {
    const std::string command = std::string("'") + OBERLUNE_GUI_DEMO + "' --skin-gallery '" + OBERLUNE_SKIN_GALLERY +
                                "' " + options;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    const std::string path = std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
    std::filesystem::remove(path);
    return path;
}

// Whether some pixel of the row between x0 and x1 has the colour.
bool row_has(const CBitmap& picture, int y, int x0, int x1, CColor colour) {
    for (int x = x0; x < x1; ++x)
        if (picture.getPixel(x, y) == colour) return true;
    return false;
}

const CColor lit_button{40, 110, 170, 255};
const CColor gallery_background{27, 32, 39, 255};

TEST(GuiDemo, RunsUnderXvfbAndWritesAScreenshotOfEachPageAskedFor) {
    REQUIRE_XVFB();
    struct page_case {
        const char* page;  // empty: the default
        const char* shot;
        bool gallery_page;
    };
    const page_case cases[] = {
        {"", "gui_demo.png", false},
        {"switches_and_buttons", "gui_demo_switches_and_buttons.png", true},
    };
    for (const page_case& c : cases) {
        const std::string shot = review_path(c.shot);
        const std::string page = *c.page ? std::string("--page ") + c.page + " " : std::string();
        ASSERT_EQ(run_demo(page + "--screenshot '" + shot + "'"), 0) << c.shot;
        CBitmap picture(1, 1);
        ASSERT_TRUE(picture.loadFromPNGFile(shot)) << c.shot;
        EXPECT_EQ(picture.getWidth(), 898) << c.shot;
        EXPECT_EQ(picture.getHeight(), 646) << c.shot;
        // The row of page buttons lights the page shown: the first for the toolkit, another one
        // for a gallery page, whose area takes the gallery's background colour.
        EXPECT_EQ(picture.getPixel(13, 20) == lit_button, !c.gallery_page) << c.shot;
        EXPECT_TRUE(row_has(picture, 20, 100, 888, lit_button) == c.gallery_page) << c.shot;
        EXPECT_EQ(picture.getPixel(12, 42) == gallery_background, c.gallery_page) << c.shot;
    }
}

TEST(GuiDemo, RefusesAnUnknownPageAndABadCatalogue) {
    REQUIRE_XVFB();
    const std::string shot = review_path("gui_demo_refused.png");
    const std::string bad_catalogue = std::string(OBERLUNE_REVIEW_DIR) + "/bad_gallery.txt";
    {
        std::FILE* f = std::fopen(bad_catalogue.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("200 0 0 10 10 nosuchkind\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(run_demo("--page no_such_page --screenshot '" + shot + "'"), 2);
    EXPECT_EQ(run_demo("--gallery-catalogue '" + bad_catalogue + "' --screenshot '" + shot + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(shot));
    std::filesystem::remove(bad_catalogue);
}

// The demo's top-level window once its name starts with the text (0 when it never does).
Window wait_for_demo_window(x11_test::client& c, const std::string& name_start) {
    Window found = 0;
    testing_support::wait_until(
        [&] {
            for (Window w : c.children(c.root())) {
                char* name = nullptr;
                const bool demo = XFetchName(c.display(), w, &name) && name &&
                                  std::string(name).rfind(name_start, 0) == 0;
                if (name) XFree(name);
                if (demo) return (found = w) != 0;
            }
            return false;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    return found;
}

// The exit status of the child, once it ends (-1 when it had to be killed at the hang limit).
int wait_for_exit(pid_t pid) {
    int status = 0;
    if (testing_support::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The window system ends the demo either way: it asks the window to close (WM_DELETE_WINDOW)
// or destroys it outright, with the editor open in it (its title names the page then) or at
// once, while the editor may still be opening. The demo then ends with 0 and destroys no
// window that is gone.
TEST(GuiDemo, EndsCleanlyWhenTheWindowSystemClosesOrDestroysItsWindow) {
    REQUIRE_XVFB();
    const struct {
        const char* name;
        bool destroy;
        const char* shown_as;  // the title the window has when the window system acts
    } rows[] = {
        {"asked to close with the editor open", false, "Oberlune gui_demo: Toolkit"},
        {"destroyed with the editor open", true, "Oberlune gui_demo: Toolkit"},
        {"asked to close as it shows", false, "Oberlune gui_demo"},
        {"destroyed as it shows", true, "Oberlune gui_demo"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const bool destroy = r.destroy;
        x11_test::client c;
        char program[] = OBERLUNE_GUI_DEMO;
        char* argv[] = {program, nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
        const Window top = wait_for_demo_window(c, r.shown_as);
        ASSERT_NE(top, 0u);
        if (destroy) {
            XDestroyWindow(c.display(), top);
        } else {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = top;
            ev.xclient.message_type = c.atom("WM_PROTOCOLS");
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(c.atom("WM_DELETE_WINDOW"));
            XSendEvent(c.display(), top, False, NoEventMask, &ev);
        }
        XSync(c.display(), False);
        EXPECT_EQ(wait_for_exit(pid), 0);
    }
}

} // namespace
