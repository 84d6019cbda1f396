#pragma once
// One editor's connection to the X server: the display, the atoms the port uses, the error
// trap and the timed wait. Xlib's error handlers are process-wide and belong to the host, so
// ours is installed only around one request that may fail (a window another program owns or
// may have destroyed), synchronised before it is removed unless the server answered every
// request already (a request with a reply needs no second wait); the IO error handler is never
// touched.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace platform::gui::x11 {

struct atoms {
    Atom clipboard, targets, utf8_string, text_plain_utf8, uri_list, incr, property;
    Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_leave, xdnd_drop, xdnd_finished,
        xdnd_selection, xdnd_type_list, xdnd_action_copy, wm_state, xdnd_proxy;
};

// A window property as read: for format 32, items are C longs, as Xlib hands them out.
struct property_value {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    bool complete = false;  // nothing was left past the bound
    std::string bytes;
};

class connection {
public:
    // Opens the display of DISPLAY; null display() when there is none.
    connection();
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    Display* display() const { return display_; }
    const atoms& atom() const { return atoms_; }
    int fd() const { return display_ ? ConnectionNumber(display_) : -1; }

    // Runs the requests with our error handler in place and synchronises before removing it;
    // false when one of them failed.
    template <class Requests>
    bool trapped(Requests&& requests) {
        error_trap trap(*this);
        requests();
        return trap.finish();
    }

    // Reads at most max_longs 32-bit units of the property (any type for AnyPropertyType),
    // deleting it when asked and read whole; false when the window or the property is missing.
    bool read_property(Window window, Atom property, long max_longs, bool remove, Atom type, property_value& value);

    // Waits up to the time for new input on the connection (what is queued already does not
    // count); true when events arrived.
    bool wait(int milliseconds);

private:
    class error_trap {
    public:
        explicit error_trap(connection& owner);
        ~error_trap();
        error_trap(const error_trap&) = delete;
        error_trap& operator=(const error_trap&) = delete;
        bool finish();

    private:
        connection& owner_;
        bool installed_ = false;
        bool failed_ = false;
    };
    static int on_error(Display* display, XErrorEvent* error);

    Display* display_ = nullptr;
    atoms atoms_{};
};

} // namespace platform::gui::x11
