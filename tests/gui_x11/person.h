#pragma once
// Another person at the same screen as the X11 tests: their own connection, their clicks and
// keys through the X server's test extension (XTest), the windows they see.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "gui/geometry.h"
#include "xvfb_server.h"

namespace x11_test {

class person {
    // The waits for what must come: they end only on a hang.
    static constexpr int hang_ms = int(std::chrono::milliseconds(testing_support::hang_limit).count());

public:
    person() : display_(XOpenDisplay(nullptr)) {}
    ~person() {
        if (display_) XCloseDisplay(display_);
    }
    person(const person&) = delete;
    person& operator=(const person&) = delete;

    Display* display() const { return display_; }
    bool can_act() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    // A press and a release of the left button at the point of the screen, keys held meanwhile.
    void click(int x, int y, const std::vector<KeySym>& held = {}) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        for (KeySym k : held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        for (KeySym k : held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void key(KeySym sym, const std::vector<KeySym>& held = {}) {
        for (KeySym k : held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // A character on the shifted level of its key needs shift too.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym && XkbKeycodeToKeysym(display_, code, 0, 1) == sym;
        if (shifted) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), False, CurrentTime);
        for (KeySym k : held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void keys(KeySym sym, int times) {
        for (int i = 0; i < times; ++i) key(sym);
    }
    void type(const std::string& text) {
        for (unsigned char c : text) key(c == ' ' ? XK_space : KeySym(c));
    }

    // The next window of ours that appears over the screen (a menu or a dialog, viewable, not
    // seen before), once it has the keyboard's focus; 0 when none comes in time.
    Window wait_window(int timeout_ms = hang_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            for (Window w : children(DefaultRootWindow(display_))) {
                if (w != focus || std::find(seen_.begin(), seen_.end(), w) != seen_.end()) continue;
                XWindowAttributes attrs{};
                if (!XGetWindowAttributes(display_, w, &attrs) ||
                    attrs.map_state != IsViewable)
                    continue;
                seen_.push_back(w);
                return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // Until the window is gone (destroyed or unmapped).
    bool wait_gone(Window w, int timeout_ms = hang_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<Window> now = children(DefaultRootWindow(display_));
            if (std::find(now.begin(), now.end(), w) == now.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The window's rectangle on the screen.
    platform::gui::CRect where(Window w) {
        XWindowAttributes attrs{};
        XGetWindowAttributes(display_, w, &attrs);
        return platform::gui::CRect(attrs.x, attrs.y, attrs.x + attrs.width, attrs.y + attrs.height);
    }
    Window owner_of(Window w) {
        Window owner = 0;
        XGetTransientForHint(display_, w, &owner);
        return owner;
    }
    // Clicks the middle of a rectangle of the window.
    void click_in(Window w, const platform::gui::CRect& r, const std::vector<KeySym>& held = {}) {
        const platform::gui::CRect at = where(w);
        click(int(at.left + (r.left + r.right) / 2), int(at.top + (r.top + r.bottom) / 2), held);
    }
    // Windows that stand now are not waited for.
    void note_present() { seen_ = children(DefaultRootWindow(display_)); }
    std::vector<Window> children_of_root() const { return children(DefaultRootWindow(display_)); }

private:
    std::vector<Window> children(Window window) const { return children_of(display_, window); }

    Display* display_;
    std::vector<Window> seen_;
};

} // namespace x11_test
