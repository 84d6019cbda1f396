#pragma once
// Other programs' side of the X11 tests: an XDND source on a client of its own, the answer to a
// selection request, and the thread that runs such a program while the editor idles.
// GoogleTest before Xlib in the including file: Xlib's None macro would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui/gui_editor.h"
#include "xvfb_server.h"

namespace x11_test {

// Runs the other program's side on a thread while the editor idles on this one.
class other_program {
public:
    explicit other_program(std::function<void()> body)
        : thread_([this, body] {
              body();
              done_ = true;
          }) {}
    ~other_program() { thread_.join(); }
    // Idles the editor until the other side is done (or the time is up).
    bool idle_until_done(platform::gui::AEffGUIEditor& e, int timeout_ms = 8000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done_ && std::chrono::steady_clock::now() < deadline) {
            e.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done_;
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Answers a conversion as the owner of a selection: the data for the offered target, a
// refusal for any other.
inline void answer_request(Display* d, const XSelectionRequestEvent& r, Atom offered, const std::string& data) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.target == offered) {
        XChangeProperty(d, r.requestor, r.property, offered, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        reply.xselection.property = r.property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

// The XDND source side: offers text/uri-list, answers the conversion, drops at the point
// (60, 40 unless told).
struct xdnd_source {
    Window target;
    std::string offered;
    bool answers = true;  // false: conversions are never answered
    long status_flags = -1;
    long finished_flags = -1;
    int x = 60;
    int y = 40;

    void run() {
        client c;
        Display* d = c.display();
        const Window source = XCreateSimpleWindow(d, c.root(), 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = c.atom("XdndSelection"), uri_list = c.atom("text/uri-list");
        XSetSelectionOwner(d, selection, source, CurrentTime);
        const auto send = [&](const char* type, long l0, long l1, long l2, long l3, long l4) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = target;
            ev.xclient.message_type = c.atom(type);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = l0, ev.xclient.data.l[1] = l1, ev.xclient.data.l[2] = l2;
            ev.xclient.data.l[3] = l3, ev.xclient.data.l[4] = l4;
            XSendEvent(d, target, False, NoEventMask, &ev);
            XFlush(d);
        };
        // Answers conversions until the awaited message arrives.
        const auto await = [&](const char* type) -> long {
            const Atom wanted = c.atom(type);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < deadline) {
                XEvent ev;
                if (!XPending(d)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                XNextEvent(d, &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == wanted) return ev.xclient.data.l[1];
                if (ev.type == SelectionRequest && answers) answer_request(d, ev.xselectionrequest, uri_list, offered);
            }
            return -1;
        };
        send("XdndEnter", long(source), 5L << 24, long(uri_list), 0, 0);
        send("XdndPosition", long(source), 0, (long(x) << 16) | long(y), CurrentTime, long(c.atom("XdndActionCopy")));
        status_flags = await("XdndStatus");
        send("XdndDrop", long(source), 0, CurrentTime, 0, 0);
        finished_flags = await("XdndFinished");
        XDestroyWindow(d, source);
        XSync(d, False);
    }
};

} // namespace x11_test
