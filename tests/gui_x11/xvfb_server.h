#pragma once
// The display the X11 tests run on: an Xvfb that the test process starts itself on a free
// display (so CI needs no service) and ends at exit. Where Xvfb is not installed the tests skip
// with a message saying so; where it is installed but does not start, they fail.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace x11_test {

struct xvfb_status {
    bool installed = false;
    std::string why_not;  // empty once the server runs
};

// Starts the server on first use and points DISPLAY at it.
const xvfb_status& start_xvfb();

#define REQUIRE_XVFB()                                                        \
    do {                                                                      \
        const ::x11_test::xvfb_status& xvfb = ::x11_test::start_xvfb();       \
        if (!xvfb.installed) GTEST_SKIP() << xvfb.why_not;                    \
        if (!xvfb.why_not.empty()) FAIL() << xvfb.why_not;                    \
    } while (0)

// A window manager on the test's display (openbox, as ../shared/tools/host-gui starts it) while
// the object lives: top-levels are managed (framed, WM_STATE) as on a desktop. Where openbox is
// not installed the test skips with a message saying so.
class window_manager {
public:
    window_manager();
    ~window_manager();
    window_manager(const window_manager&) = delete;
    window_manager& operator=(const window_manager&) = delete;
    // Empty once the manager runs.
    const std::string& why_not() const { return why_not_; }
    bool installed() const { return installed_; }

private:
    int pid_ = 0;
    bool installed_ = false;
    std::string why_not_;
    std::string folder_;  // its configuration and cache, removed with it
};

#define REQUIRE_WINDOW_MANAGER(manager)                                         \
    do {                                                                        \
        if (!(manager).installed()) GTEST_SKIP() << (manager).why_not();        \
        if (!(manager).why_not().empty()) FAIL() << (manager).why_not();        \
    } while (0)

// A client connection of the test's own (the host, another program), closed on destruction.
class client {
public:
    client();
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;
    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
    // A mapped top-level window, as a host makes for an editor.
    Window make_window(int width, int height);
    // Children of the window, bottom to top.
    std::vector<Window> children(Window window) const;

private:
    Display* display_ = nullptr;
};

// Children of the window on the connection, bottom to top.
std::vector<Window> children_of(Display* display, Window window);

// Waits for an event the predicate takes, on the client's own connection; false at the hang limit.
bool wait_for_event(Display* display, XEvent& event, bool (*match)(const XEvent&, void*), void* user);

} // namespace x11_test
