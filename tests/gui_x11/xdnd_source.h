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

#include "base/test_wait.h"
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
    // Idles the editor until the other side is done (false only at the hang limit).
    bool idle_until_done(platform::gui::AEffGUIEditor& e) {
        return testing_support::wait_until([&] { return done_.load(); },
                                           [&] {
                                               e.idle();
                                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                           });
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

// The window a drag source finds under a point of the screen, as real ones do: the top-level
// there (the window manager's client window, with WM_STATE, inside its frame; a child of the
// root without a manager), the proxy it names, and whether it takes drops.
struct xdnd_target {
    Window top_level = 0;
    Window receiver = 0;  // where the messages go: the proxy, else the top-level
    long version = 0;     // its XdndAware; 0 for none
};

inline Window client_with_wm_state(Display* d, Window w, Atom wm_state, int depth = 0) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &items, &left, &data) ==
            Success &&
        data)
        XFree(data);
    if (type != None) return w;
    if (depth > 3) return 0;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &list, &count))
        for (unsigned int i = count; i-- > 0 && !found;) found = client_with_wm_state(d, list[i], wm_state, depth + 1);
    if (list) XFree(list);
    return found;
}

inline long window_property(Display* d, Window w, Atom property, Atom type) {
    Atom got = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    long value = 0;
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &got, &format, &items, &left, &data) == Success && data &&
        format == 32 && items == 1)
        value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

inline xdnd_target find_xdnd_target(Display* d, int x, int y) {
    xdnd_target t;
    const Window root = DefaultRootWindow(d);
    Window child = 0;
    int at_x = 0, at_y = 0;
    XTranslateCoordinates(d, root, root, x, y, &at_x, &at_y, &child);
    if (!child) return t;
    const Window client = client_with_wm_state(d, child, XInternAtom(d, "WM_STATE", False));
    t.top_level = client ? client : child;
    const Atom proxy_atom = XInternAtom(d, "XdndProxy", False);
    const Window proxy = Window(window_property(d, t.top_level, proxy_atom, XA_WINDOW));
    // A proxy counts when it names itself.
    t.receiver = proxy && Window(window_property(d, proxy, proxy_atom, XA_WINDOW)) == proxy ? proxy : t.top_level;
    t.version = window_property(d, t.receiver, XInternAtom(d, "XdndAware", False), XA_ATOM);
    return t;
}

// The XDND source side: finds the target under the point of the screen (60, 40 unless told)
// as real drag sources do, offers text/uri-list there, answers the conversion and drops. The
// drop is made only when the top-level found is the one expected and it takes drops.
struct xdnd_source {
    Window target;  // the host's top-level the source is to find under the point
    std::string offered;
    bool answers = true;  // false: conversions are never answered
    long status_flags = -1;
    long finished_flags = -1;
    int x = 60;
    int y = 40;
    xdnd_target found{};

    void run() {
        client c;
        Display* d = c.display();
        found = find_xdnd_target(d, x, y);
        if (found.top_level != target || found.version < 3) return;
        const Window source = XCreateSimpleWindow(d, c.root(), 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = c.atom("XdndSelection"), uri_list = c.atom("text/uri-list");
        XSetSelectionOwner(d, selection, source, CurrentTime);
        const auto send = [&](const char* type, long l0, long l1, long l2, long l3, long l4) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            // Addressed to the top-level, delivered to its proxy.
            ev.xclient.window = found.top_level;
            ev.xclient.message_type = c.atom(type);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = l0, ev.xclient.data.l[1] = l1, ev.xclient.data.l[2] = l2;
            ev.xclient.data.l[3] = l3, ev.xclient.data.l[4] = l4;
            XSendEvent(d, found.receiver, False, NoEventMask, &ev);
            XFlush(d);
        };
        // Answers conversions until the awaited message arrives from the window it spoke to.
        const auto await = [&](const char* type) -> long {
            const Atom wanted = c.atom(type);
            const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
            while (std::chrono::steady_clock::now() < deadline) {
                XEvent ev;
                if (!XPending(d)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                XNextEvent(d, &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == wanted &&
                    Window(ev.xclient.data.l[0]) == found.top_level)
                    return ev.xclient.data.l[1];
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
