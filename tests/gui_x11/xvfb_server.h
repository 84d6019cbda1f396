#pragma once
// The display the X11 tests run on: an Xvfb that the test process starts itself on a free
// display (so CI needs no service) and ends at exit. Where Xvfb is not installed the tests skip
// with a message saying so.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace x11_test {

// Starts the server on first use and points DISPLAY at it; empty on success, else why not.
const std::string& start_xvfb();

#define REQUIRE_XVFB()                                                        \
    do {                                                                      \
        const std::string& why_not = ::x11_test::start_xvfb();                \
        if (!why_not.empty()) GTEST_SKIP() << why_not;                        \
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

// Waits up to the time for an event the predicate takes, on the client's own connection.
bool wait_for_event(Display* display, XEvent& event, int timeout_ms, bool (*match)(const XEvent&, void*), void* user);

} // namespace x11_test
