#include "gui/x11/x11_connection.h"

#include <poll.h>

#include <cerrno>
#include <iterator>
#include <mutex>
#include <vector>

namespace platform::gui::x11 {

namespace {

// Traps that are in place, innermost last. Editors are closed, and work that waited for a
// question finished, on other threads than the GUI thread: traps of several connections may be
// in at once, each ending in its own order. An error on a display without a trap goes to the
// handler that was there before ours.
struct trap_state {
    Display* display;
    bool* failed;
};
std::vector<trap_state>& traps() {
    static std::vector<trap_state> list;
    return list;
}
int (*g_handler_before)(Display*, XErrorEvent*) = nullptr;
// The handler is process-wide: a host thread may meet an error of its own while ours is in.
std::mutex& traps_lock() {
    static std::mutex lock;
    return lock;
}

// The server has answered up to the last request sent: the errors of every request sent have
// reached a handler already, and a synchronisation would wait for nothing.
bool all_answered(Display* display) { return LastKnownRequestProcessed(display) + 1 == XNextRequest(display); }

} // namespace

connection::connection() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "text/uri-list",
                           "INCR", "OBERLUNE_SELECTION", "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
                           "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList",
                           "XdndActionCopy", "WM_STATE", "XdndProxy"};
    constexpr int count = int(sizeof(names) / sizeof(names[0]));
    static_assert(sizeof(atoms) == count * sizeof(Atom));
    Atom found[count];
    XInternAtoms(display_, const_cast<char**>(names), count, False, found);
    Atom* slot = &atoms_.clipboard;
    for (int i = 0; i < count; ++i) slot[i] = found[i];
}

connection::~connection() {
    if (display_) XCloseDisplay(display_);
}

bool connection::wait(int milliseconds) {
    if (!display_) return false;
    // The callers searched the queue already: block on the socket, not on what is queued.
    XFlush(display_);
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    int result;
    do
        result = poll(&p, 1, milliseconds);
    while (result < 0 && errno == EINTR);
    return result > 0 && XEventsQueued(display_, QueuedAfterReading) > 0;
}

bool connection::read_property(Window window, Atom property, long max_longs, bool remove, Atom type,
                               property_value& value) {
    value = {};
    unsigned long after = 0;
    unsigned char* bytes = nullptr;
    int status = BadWindow;
    trapped([&] {
        status = XGetWindowProperty(display_, window, property, 0, max_longs, remove ? True : False, type,
                                    &value.type, &value.format, &value.items, &after, &bytes);
    });
    const bool ok = status == Success && bytes;
    if (ok) {
        const std::size_t unit = value.format == 32 ? sizeof(long) : value.format == 16 ? sizeof(short) : 1;
        value.bytes.assign(reinterpret_cast<const char*>(bytes), value.items * unit);
        value.complete = after == 0;
    }
    if (bytes) XFree(bytes);
    return ok;
}

connection::error_trap::error_trap(connection& owner) : owner_(owner) {
    if (!owner_.display_) return;
    // Errors of earlier requests are not ours to catch.
    if (!all_answered(owner_.display_)) XSync(owner_.display_, False);
    std::lock_guard<std::mutex> hold(traps_lock());
    // Ours goes in with the first trap and out with the last, whichever thread ends last.
    if (traps().empty()) g_handler_before = XSetErrorHandler(&connection::on_error);
    traps().push_back({owner_.display_, &failed_});
    installed_ = true;
}

bool connection::error_trap::finish() {
    if (!installed_) return false;
    if (!all_answered(owner_.display_)) XSync(owner_.display_, False);
    std::lock_guard<std::mutex> hold(traps_lock());
    auto& list = traps();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->failed == &failed_) {
            list.erase(std::next(it).base());
            break;
        }
    if (list.empty()) XSetErrorHandler(g_handler_before);
    installed_ = false;
    return !failed_;
}

connection::error_trap::~error_trap() { finish(); }

int connection::on_error(Display* display, XErrorEvent* error) {
    int (*previous)(Display*, XErrorEvent*) = nullptr;
    {
        std::lock_guard<std::mutex> hold(traps_lock());
        auto& list = traps();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->display == display) {
                *it->failed = true;
                return 0;
            }
        // Not one of ours: the handler that was there first answers.
        previous = g_handler_before;
    }
    return previous ? previous(display, error) : 0;
}

} // namespace platform::gui::x11
