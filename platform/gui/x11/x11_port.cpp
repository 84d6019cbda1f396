#include "gui/x11/x11_port.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "gui/drawn_file_dialog.h"
#include "gui/frame.h"
#include "gui/gui_log.h"
#include "gui/uri_list.h"
#include "gui/x11/x11_input.h"
#include "gui/x11/x11_registry.h"
#include "gui/x11/x11_top_level.h"
#include "ui/question_fiber.h"

namespace platform::gui::x11 {

namespace {

constexpr long editor_events = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                               KeyReleaseMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                               StructureNotifyMask;
constexpr long modal_events =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask;
constexpr unsigned int button_masks = Button1Mask | Button2Mask | Button3Mask;
constexpr long xdnd_version = 5;

using steady = std::chrono::steady_clock;

int remaining_ms(steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    return int(std::max<long long>(0, left));
}

CPoint point_of(int x, int y) { return CPoint(x, y); }

// The process group of a process, from /proc; 0 when it is not there (any more).
int group_of(long pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces and parentheses of its own.
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream rest(text.substr(name_end + 1));
    char state = 0;
    long parent = 0, group = 0;
    if (!(rest >> state >> parent >> group)) return 0;
    return int(group);
}

} // namespace

void use_x11_ports() noexcept {
    set_window_port_factory(&open_port);
    set_top_level_factory(&open_top_level_window);
}

std::unique_ptr<window_port> open_port(void* parent, CCoord width, CCoord height) {
    return x11_port::create(Window(reinterpret_cast<uintptr_t>(parent)), width, height);
}

// ---------------------------------------------------------------------------------------------
// Menus and dialogs. A menu is an override-redirect window at root coordinates that grabs the
// pointer and the keyboard while it exists. A dialog is a window the window manager manages,
// transient for the host's top-level and in its modal state, placed where asked, with the
// keyboard focus once it is shown and no grab. The loop pumps the editor's connection: the
// editor window is repainted and the clipboard served meanwhile; the editor's presses and keys
// are dropped, so that nothing done to the frozen editor runs once the window closes. A menu
// with a submenu open shapes its window to its panels (the X shape extension), so the corner
// between them stays the host's.
class x11_port::modal : public modal_window {
public:
    modal(x11_port& port, const CRect& where, modal_role role) : port_(&port), role_(role) {
        Display* d = port.display();
        const int screen = DefaultScreen(d);
        // A child of the root takes the root's visual, whatever the host's window uses.
        visual_ = DefaultVisual(d, screen);
        depth_ = DefaultDepth(d, screen);
        Visual* visual = visual_;
        const int depth = depth_;
        const CCoord width = std::max<CCoord>(1, where.width());
        const CCoord height = std::max<CCoord>(1, where.height());
        if (!surface_.make(d, visual, depth, width, height, kWhiteCColor)) {
            port_ = nullptr;
            return;
        }
        const bool menu = role == modal_role::menu;
        XSetWindowAttributes set{};
        set.override_redirect = menu ? True : False;
        set.save_under = True;
        set.event_mask = modal_events;
        set.background_pixmap = None;
        set.border_pixel = 0;
        const Window owner = port.host_top_level();
        if (!port.conn_->trapped([&] {
                window_ = XCreateWindow(d, port.root_, int(where.left), int(where.top), unsigned(width),
                                        unsigned(height), 0, depth, InputOutput, visual,
                                        CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixmap | CWBorderPixel,
                                        &set);
                gc_ = XCreateGC(d, window_, 0, nullptr);
                // Owned by the host's window that holds the editor, before anyone sees it mapped.
                if (owner) XSetTransientForHint(d, window_, owner);
                if (!menu) describe_dialog(d, where, width, height);
                XMapRaised(d, window_);
            })) {
            // No window: the loop sees its port lost at once.
            window_ = 0;
            port_ = nullptr;
            return;
        }
        port.conn_->trapped([&] {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            focus_before_ = focus;
        });
        if (menu) grab();
        port.modals_.push_back(this);
    }

    // What the window manager reads of a dialog: a dialog of the host's window, modal to it,
    // at the place and of the size asked (not to be resized), closable by the manager.
    void describe_dialog(Display* d, const CRect& where, CCoord width, CCoord height) {
        const auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
        const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG"), state = atom("_NET_WM_STATE_MODAL");
        XChangeProperty(d, window_, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
        XChangeProperty(d, window_, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&state), 1);
        wm_delete_ = atom("WM_DELETE_WINDOW");
        XSetWMProtocols(d, window_, &wm_delete_, 1);
        if (XSizeHints* hints = XAllocSizeHints()) {
            hints->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
            hints->x = int(where.left);
            hints->y = int(where.top);
            hints->min_width = hints->max_width = int(width);
            hints->min_height = hints->max_height = int(height);
            hints->win_gravity = StaticGravity;
            XSetWMNormalHints(d, window_, hints);
            XFree(hints);
        }
        if (XWMHints* hints = XAllocWMHints()) {
            hints->flags = InputHint | StateHint;
            hints->input = True;
            hints->initial_state = NormalState;
            XSetWMHints(d, window_, hints);
            XFree(hints);
        }
        XStoreName(d, window_, "Oberlune");
    }

    // A menu's window must be viewable before it can take the grabs and the focus; a grab
    // another client holds only costs the window its keys, unless the focus brings them.
    void grab() {
        if (!port_ || !window_) return;
        Display* d = port_->display();
        // Another client's grab may be about to end (a host's drag): a few tries, briefly.
        int pointer = GrabSuccess, keyboard = GrabSuccess;
        for (int attempt = 0; attempt < 10; ++attempt) {
            port_->conn_->trapped([&] {
                pointer = XGrabPointer(d, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
                keyboard = XGrabKeyboard(d, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            });
            if ((pointer != AlreadyGrabbed && keyboard != AlreadyGrabbed) || attempt == 9) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        port_->conn_->trapped([&] { XSetInputFocus(d, window_, RevertToParent, CurrentTime); });
    }
    ~modal() override { release(); }

    CDrawContext* surface() override { return port_ ? surface_.context() : nullptr; }

    void show() override {
        if (!port_ || !window_) return;
        port_->conn_->trapped([&] { surface_.put(port_->display(), window_, gc_, surface_.bounds()); });
    }

    void reshape(const CRect& where, const std::vector<CRect>& parts) override {
        if (!port_ || !window_) return;
        Display* d = port_->display();
        const CCoord width = std::max<CCoord>(1, where.width());
        const CCoord height = std::max<CCoord>(1, where.height());
        if (surface_.bounds() != CRect(0, 0, width, height) &&
            !surface_.make(d, visual_, depth_, width, height, kWhiteCColor)) {
            release();  // no surface for the new size: the loop ends as with a lost port
            return;
        }
        std::vector<XRectangle> shape;
        for (const CRect& part : parts) {
            const CRect r = intersection(part, where);
            if (r.isEmpty()) continue;
            shape.push_back({short(r.left - where.left), short(r.top - where.top), (unsigned short)(r.width()),
                             (unsigned short)(r.height())});
        }
        const bool whole = shape.size() == 1 && shape[0].width == width && shape[0].height == height;
        port_->conn_->trapped([&] {
            XMoveResizeWindow(d, window_, int(where.left), int(where.top), unsigned(width), unsigned(height));
            if (!port_->shapes_) return;
            if (whole)
                XShapeCombineMask(d, window_, ShapeBounding, 0, 0, None, ShapeSet);
            else
                XShapeCombineRectangles(d, window_, ShapeBounding, 0, 0, shape.data(), int(shape.size()), ShapeSet,
                                        Unsorted);
        });
    }

    bool wait_event(modal_event& event) override {
        while (port_ && window_ && !port_->questions_end()) {
            Display* d = port_->display();
            XEvent ev;
            if (XCheckWindowEvent(d, window_, modal_events, &ev)) {
                // Shown: a dialog takes the keyboard (a window that is not viewable refuses it).
                if (ev.type == MapNotify && role_ == modal_role::dialog)
                    port_->conn_->trapped([&] { XSetInputFocus(d, window_, RevertToParent, CurrentTime); });
                if (translate(ev, event)) return true;
                continue;
            }
            // The window manager's close button answers as Escape would: nothing chosen.
            if (XCheckTypedWindowEvent(d, window_, ClientMessage, &ev) && wm_delete_ != None &&
                Atom(ev.xclient.data.l[0]) == wm_delete_) {
                event = modal_event{};
                event.kind = modal_event::closed;
                return true;
            }
            std::vector<pollfd> none;
            port_->wait(none, 100);
        }
        return false;
    }

    // Ungrabs and destroys the window; the port forgets the modal (also when it closes).
    void release() {
        if (!port_) return;
        x11_port* port = port_;
        port_ = nullptr;
        auto& list = port->modals_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (Display* d = port->display(); d && window_) {
            port->conn_->trapped([&] {
                Window focus = None;
                int revert = 0;
                XGetInputFocus(d, &focus, &revert);
                if (role_ == modal_role::menu) {
                    XUngrabPointer(d, CurrentTime);
                    XUngrabKeyboard(d, CurrentTime);
                }
                if (gc_) XFreeGC(d, gc_);
                XDestroyWindow(d, window_);
                // The focus goes back where it was, unless someone moved it meanwhile.
                if (focus == window_ && focus_before_ != None && focus_before_ != window_)
                    XSetInputFocus(d, focus_before_, RevertToParent, CurrentTime);
            });
        }
        window_ = 0;
        gc_ = nullptr;
        surface_.release();
        // A window below this one (a dialog under its confirmation) takes the grabs again.
        if (!list.empty() && !port->closed_) list.back()->grab();
    }

private:
    bool translate(const XEvent& ev, modal_event& event) {
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0) show();
            return false;
        case DestroyNotify:
            window_ = 0;
            return false;
        case ButtonPress: {
            int32_t axis = 0;
            event.where = point_of(ev.xbutton.x, ev.xbutton.y);
            event.time = uint32_t(ev.xbutton.time);
            if (wheel_step(ev.xbutton.button, axis, event.distance)) {
                event.kind = modal_event::wheel;
                return axis == 0;
            }
            event.kind = modal_event::mouse_down;
            event.buttons = button_word(ev.xbutton.button, ev.xbutton.state);
            return true;
        }
        case ButtonRelease:
            if (ev.xbutton.button > 3) return false;
            event.kind = modal_event::mouse_up;
            event.where = point_of(ev.xbutton.x, ev.xbutton.y);
            event.buttons = button_word(ev.xbutton.button, ev.xbutton.state);
            event.time = uint32_t(ev.xbutton.time);
            return true;
        case MotionNotify:
            event.kind = modal_event::mouse_moved;
            event.where = point_of(ev.xmotion.x, ev.xmotion.y);
            event.buttons = motion_word(ev.xmotion.state);
            event.time = uint32_t(ev.xmotion.time);
            return true;
        case KeyPress: {
            KeySym sym = 0;
            char text[16];
            XKeyEvent key = ev.xkey;
            XLookupString(&key, text, sizeof text, &sym, nullptr);
            const VstKeyCode record = key_record(sym, key.state);
            if (!record.virt && !record.character) return false;
            event.kind = modal_event::key;
            event.virtual_key = record.virt;
            event.character = record.character;
            event.modifiers = record.modifier;
            event.time = uint32_t(key.time);
            return true;
        }
        default: return false;
        }
    }

    x11_port* port_;
    modal_role role_;
    Atom wm_delete_ = None;
    Window window_ = 0;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    image_surface surface_;
    Window focus_before_ = None;
};

// ---------------------------------------------------------------------------------------------

std::unique_ptr<x11_port> x11_port::create(Window parent, CCoord width, CCoord height) {
    std::unique_ptr<x11_port> port(new x11_port());
    if (!port->display()) {
        log_message("x11_port: cannot open the display (is DISPLAY set?)");
        return nullptr;
    }
    if (!parent || !port->make_window(parent, width, height)) {
        log_message("x11_port: the host window " + std::to_string(parent) + " does not exist");
        return nullptr;
    }
    port->questions_ = std::make_unique<ui::question_scope>(reinterpret_cast<const void*>(uintptr_t(parent)));
    port->route_drops(true);
    register_port(port.get());
    return port;
}

x11_port::~x11_port() { close(); }

bool x11_port::make_window(Window parent, CCoord width, CCoord height) {
    Display* d = display();
    XWindowAttributes attrs{};
    Status status = 0;
    if (!conn_->trapped([&] { status = XGetWindowAttributes(d, parent, &attrs); }) || !status) return false;
    visual_ = attrs.visual;
    depth_ = attrs.depth;
    root_ = attrs.root;
    int shape_events = 0, shape_errors = 0;
    shapes_ = XShapeQueryExtension(d, &shape_events, &shape_errors);
    if (!surface_.make(d, visual_, depth_, width, height, kBlackCColor)) return false;

    XSetWindowAttributes set{};
    set.event_mask = editor_events;
    set.background_pixmap = None;  // Expose repaints from the backing surface
    set.border_pixel = 0;
    set.colormap = attrs.colormap;
    const unsigned int shapes[] = {XC_left_ptr, XC_sb_h_double_arrow, XC_sb_v_double_arrow, XC_fleur};
    const long version = xdnd_version;
    // One trap for the window and all it takes (each trap waits for the server twice); what
    // was made of a failed one goes with the port.
    return conn_->trapped([&] {
        window_ = XCreateWindow(d, parent, 0, 0, unsigned(width), unsigned(height), 0, depth_, InputOutput, visual_,
                                CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap, &set);
        for (int i = 0; i < 4; ++i) cursors_[i] = XCreateFontCursor(d, shapes[i]);
        gc_ = XCreateGC(d, window_, 0, nullptr);
        // Drops: the window announces the protocol version it speaks.
        XChangeProperty(d, window_, conn_->atom().xdnd_aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        XDefineCursor(d, window_, cursors_[0]);
        XMapWindow(d, window_);
    });
}

void x11_port::route_drops(bool now) {
    if (gone()) return;
    const auto when = steady::now();
    if (!now && when < next_route_check_) return;
    next_route_check_ = when + std::chrono::seconds(1);
    const Window top = host_top_level();
    if (!top || top == window_) return;
    // Another editor of ours routes this top-level: once it closes (and takes its routing
    // away), this one routes it.
    if (top == drop_checked_ && !(sibling_routes_ && !routed_by_a_sibling(top))) return;
    unroute_drops();
    drop_checked_ = top;
    sibling_routes_ = false;
    Display* d = display();
    const atoms& a = conn_->atom();
    property_value value;
    // The host's own drop handling (a toolkit's XdndAware, a proxy of its own) is left alone.
    if (conn_->read_property(top, a.xdnd_proxy, 1, false, AnyPropertyType, value)) {
        sibling_routes_ = routed_by_a_sibling(top);
        return;
    }
    if (conn_->read_property(top, a.xdnd_aware, 1, false, AnyPropertyType, value)) return;
    const long version = xdnd_version;
    const unsigned long proxy = window_;
    if (conn_->trapped([&] {
            XChangeProperty(d, window_, a.xdnd_proxy, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&proxy), 1);
            XChangeProperty(d, top, a.xdnd_proxy, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&proxy), 1);
            XChangeProperty(d, top, a.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&version), 1);
        }))
        drop_top_ = top;
}

bool x11_port::routed_by_a_sibling(Window top) {
    property_value value;
    if (!conn_->read_property(top, conn_->atom().xdnd_proxy, 1, false, XA_WINDOW, value) || value.format != 32 ||
        value.items != 1)
        return false;
    const Window proxy = Window(*reinterpret_cast<const unsigned long*>(value.bytes.data()));
    return proxy != window_ && port_of_window(proxy) != nullptr;
}

void x11_port::unroute_drops() {
    if (!drop_top_) return;
    const Window top = drop_top_;
    drop_top_ = 0;
    drop_checked_ = 0;
    sibling_routes_ = false;
    Display* d = display();
    if (!d) return;
    const atoms& a = conn_->atom();
    // Only what still points to us: the host may have taken its top-level back meanwhile.
    property_value value;
    if (!conn_->read_property(top, a.xdnd_proxy, 1, false, XA_WINDOW, value) || value.format != 32 ||
        value.items != 1 || *reinterpret_cast<const unsigned long*>(value.bytes.data()) != window_)
        return;
    conn_->trapped([&] {
        XDeleteProperty(d, top, a.xdnd_proxy);
        XDeleteProperty(d, top, a.xdnd_aware);
    });
}

void x11_port::close() {
    if (closed_) return;
    unroute_drops();
    closed_ = true;
    forget_modals();
    // The backing surface stays with the port object: a handler still running may draw into
    // it. Its image is client memory and needs no connection.
    if (Display* d = display()) {
        conn_->trapped([&] {
            if (window_) XDestroyWindow(d, window_);
            for (Cursor& c : cursors_)
                if (c) XFreeCursor(d, c);
            if (gc_) XFreeGC(d, gc_);
        });
    }
    window_ = 0;
    gc_ = nullptr;
    if (drop_.drag) drop_.drag->forget();
    drop_ = {};
    unregister_port(this);
    conn_.reset();
}

void x11_port::forget_modals() {
    // release takes each one off the list.
    while (!modals_.empty()) modals_.back()->release();
}

void x11_port::resize(CCoord width, CCoord height) {
    if (closed_) return;
    Display* d = display();
    pending_.clear();
    if (!surface_.make(d, visual_, depth_, width, height, kBlackCColor))
        log_message("x11_port: no backing surface of " + std::to_string(width) + " x " + std::to_string(height));
    if (!gone_ && !conn_->trapped([&] { XResizeWindow(d, window_, unsigned(width), unsigned(height)); }))
        gone_ = true;
}

void x11_port::show(const CRect& rect) {
    if (!gone()) pending_.push_back(rect);
}

void x11_port::flush() {
    if (gone() || pending_.empty()) {
        pending_.clear();
        return;
    }
    Display* d = display();
    std::vector<CRect> rects;
    rects.swap(pending_);
    // A window destroyed under us fails here rather than in the host's error handler.
    if (!conn_->trapped([&] {
            for (const CRect& r : rects) surface_.put(d, window_, gc_, r);
        }))
        gone_ = true;
}

pointer_state x11_port::query_pointer() {
    if (gone()) return {last_pointer_, 0};
    Display* d = display();
    // A polling loop waits here on the connection a little, so it never spins; meanwhile the
    // window repaints, and the moves that the query supersedes do not pile up.
    while (pump_outside_frame()) {
    }
    XEvent move;
    while (XCheckTypedWindowEvent(d, window_, MotionNotify, &move)) {
    }
    if (gone()) return {last_pointer_, 0};
    conn_->wait(10);
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    Bool same_screen = False;
    if (!conn_->trapped([&] { same_screen = XQueryPointer(d, window_, &root, &child, &root_x, &root_y, &x, &y, &mask); })) {
        gone_ = true;
        return {last_pointer_, 0};
    }
    (void)same_screen;
    last_pointer_ = point_of(x, y);
    return {last_pointer_, motion_word(mask), true};
}

void x11_port::set_cursor(CCursorType cursor) {
    if (gone()) return;
    const int index = cursor >= kCursorDefault && cursor <= kCursorSizeAll ? int(cursor) : 0;
    Display* d = display();
    if (!conn_->trapped([&] { XDefineCursor(d, window_, cursors_[index]); })) gone_ = true;
}

CRect x11_port::screen() const {
    Display* d = display();
    if (!d || closed_) return CRect();
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, root_, &attrs)) return CRect();
    return CRect(0, 0, attrs.width, attrs.height);
}

std::unique_ptr<modal_window> x11_port::open(const CRect& where, modal_role role) {
    return std::make_unique<modal>(*this, where, role);
}

CPoint x11_port::to_root(const CPoint& where) {
    if (gone()) return where;
    Display* d = display();
    int x = 0, y = 0;
    Window child = 0;
    Bool same = False;
    if (!conn_->trapped([&] {
            same = XTranslateCoordinates(d, window_, root_, int(where.x), int(where.y), &x, &y, &child);
        }) ||
        !same)
        return where;
    return point_of(x, y);
}

CRect x11_port::owner_area() const {
    if (gone()) return screen();
    Display* d = display();
    XWindowAttributes attrs{};
    int x = 0, y = 0;
    Window child = 0;
    Bool same = False;
    if (!conn_->trapped([&] {
            if (XGetWindowAttributes(d, window_, &attrs))
                same = XTranslateCoordinates(d, window_, root_, 0, 0, &x, &y, &child);
        }) ||
        !same)
        return screen();
    return CRect(x, y, x + attrs.width, y + attrs.height);
}

Window x11_port::host_top_level() const {
    if (gone()) return 0;
    Display* d = display();
    Window at = window_, below_root = 0, managed = 0;
    // A host's window lies a few levels deep at most; the bound guards a broken tree.
    for (int depth = 0; depth < 64 && at; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Status status = 0;
        if (!conn_->trapped([&] { status = XQueryTree(d, at, &root, &parent, &children, &count); }) || !status) break;
        if (children) XFree(children);
        if (!parent || parent == root) {
            below_root = at;
            break;
        }
        at = parent;
        property_value value;
        if (!managed && conn_->read_property(at, conn_->atom().wm_state, 2, false, AnyPropertyType, value)) managed = at;
    }
    return managed ? managed : below_root;
}

void x11_port::take_keyboard(bool typing) {
    if (gone()) {
        keyboard_taken_ = false;
        return;
    }
    Display* d = display();
    if (typing) {
        if (!keyboard_taken_) {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            focus_before_ = focus;
        }
        keyboard_taken_ = true;
        // A window that is not viewable yet refuses the focus: the host then keeps its keys.
        conn_->trapped([&] { XSetInputFocus(d, window_, RevertToParent, CurrentTime); });
        return;
    }
    if (!keyboard_taken_) return;
    keyboard_taken_ = false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // The person may have moved the focus elsewhere meanwhile: then it stays there.
    if (focus != window_) return;
    const Window back = focus_before_ != None && focus_before_ != window_ ? focus_before_ : host_top_level();
    if (!conn_->trapped([&] { XSetInputFocus(d, back, RevertToParent, CurrentTime); }))
        if (const Window top = host_top_level())
            conn_->trapped([&] { XSetInputFocus(d, top, RevertToParent, CurrentTime); });
    XFlush(d);
}

void x11_port::drop_input() {
    Display* d = display();
    XEvent ev;
    constexpr long input = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask;
    while (!gone() && XCheckWindowEvent(d, window_, input, &ev)) {
    }
}

bool x11_port::wait(std::vector<pollfd>& fds, int timeout_ms) {
    while (!gone() && pump_outside_frame()) {
    }
    if (questions_end()) return false;
    drop_input();
    Display* d = display();
    XFlush(d);
    // On the editor's own stack the host gets its thread back meanwhile; its next call comes
    // back here for what arrived since, without waiting.
    if (ui::question_fiber::suspend_current()) {
        if (questions_end()) return false;
        timeout_ms = 0;
        d = display();
    }
    // The host's close from another thread wakes the wait at once.
    fds.push_back({questions_->wake_fd(), POLLIN, 0});
    fds.push_back({ConnectionNumber(d), POLLIN, 0});
    for (pollfd& p : fds) p.revents = 0;
    int result;
    do
        result = ::poll(fds.data(), nfds_t(fds.size()), timeout_ms);
    while (result < 0 && errno == EINTR);
    const bool x_ready = fds.back().revents != 0;
    fds.resize(fds.size() - 2);
    if (x_ready) XEventsQueued(d, QueuedAfterReading);
    while (!gone() && pump_outside_frame()) {
    }
    if (!gone()) drop_input();
    return !questions_end();
}

bool x11_port::place_window_of(int process_group) {
    if (gone() || process_group <= 0) return true;
    Display* d = display();
    const Window top = host_top_level();
    std::vector<Window> candidates;
    property_value value;
    if (conn_->read_property(root_, XInternAtom(d, "_NET_CLIENT_LIST", False), 4096, false, XA_WINDOW, value) &&
        value.format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(value.bytes.data());
        candidates.assign(list, list + value.items);
    } else {
        // No window manager that lists its clients: the top-levels are the root's children.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Status status = 0;
        conn_->trapped([&] { status = XQueryTree(d, root_, &root, &parent, &children, &count); });
        if (status && children) candidates.assign(children, children + count);
        if (children) XFree(children);
    }
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    for (const Window w : candidates) {
        if (w == top || w == window_) continue;
        if (!conn_->read_property(w, pid_atom, 1, false, XA_CARDINAL, value) || value.format != 32 || value.items != 1)
            continue;
        if (group_of(*reinterpret_cast<const long*>(value.bytes.data())) != process_group) continue;
        XWindowAttributes attrs{};
        Status status = 0;
        // Placed once the window manager has placed it: a move before the map is undone by it.
        if (!conn_->trapped([&] { status = XGetWindowAttributes(d, w, &attrs); }) || !status ||
            attrs.map_state != IsViewable)
            continue;
        const CRect where =
            centred_over(owner_area(), screen(), drawn_file_dialog::width, drawn_file_dialog::height);
        conn_->trapped([&] {
            if (top) XSetTransientForHint(d, w, top);
            XMoveResizeWindow(d, w, int(where.left), int(where.top), unsigned(where.width()), unsigned(where.height()));
        });
        XFlush(d);
        return true;
    }
    return false;
}

bool x11_port::questions_end() { return gone() || (questions_ && questions_->ended()) || editor_hidden(); }

bool x11_port::editor_hidden() {
    if (gone()) return true;
    const auto now = steady::now();
    if (now < next_view_check_) return hidden_;
    next_view_check_ = now + std::chrono::milliseconds(100);
    Display* d = display();
    XWindowAttributes attrs{};
    Status status = 0;
    if (!conn_->trapped([&] { status = XGetWindowAttributes(d, window_, &attrs); }) || !status) {
        gone_ = true;
        return true;
    }
    // An editor never shown yet (a question while the host opens it) is not hidden.
    if (attrs.map_state == IsViewable) {
        seen_viewable_ = true;
        hidden_ = false;
    } else {
        hidden_ = seen_viewable_;
    }
    return hidden_;
}

// ---------------------------------------------------------------------------------------------
// Events

void x11_port::pump_events(CFrame& frame) {
    route_drops(false);
    int handled = 0;
    while (!gone() && !frame.isClosed() && handled < max_events_per_pump && XPending(display()) > 0) {
        Display* d = display();
        XEvent ev;
        XNextEvent(d, &ev);
        ++handled;
        // Only the latest of a run of moves matters.
        while (ev.type == MotionNotify && handled < max_events_per_pump && XPending(d) > 0) {
            XEvent next;
            XPeekEvent(d, &next);
            if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
            XNextEvent(d, &ev);
            ++handled;
        }
        note_activity(this);
        dispatch(frame, ev);
    }
}

bool x11_port::pump_outside_frame() {
    if (gone()) return false;
    Display* d = display();
    XEvent ev;
    if (XCheckTypedWindowEvent(d, window_, Expose, &ev)) {
        pending_.push_back(CRect(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                                 ev.xexpose.y + ev.xexpose.height));
        flush();
        return true;
    }
    if (XCheckTypedWindowEvent(d, window_, DestroyNotify, &ev)) {
        gone_ = true;
        return true;
    }
    if (XCheckTypedWindowEvent(d, window_, SelectionRequest, &ev)) {
        handle_selection_request(ev.xselectionrequest);
        return true;
    }
    if (XCheckTypedWindowEvent(d, window_, SelectionClear, &ev)) {
        if (ev.xselectionclear.selection == conn_->atom().clipboard) owns_clipboard_ = false;
        return true;
    }
    return false;
}

void x11_port::dispatch(CFrame& frame, XEvent& ev) {
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.window != window_) return;
        pending_.push_back(CRect(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                                 ev.xexpose.y + ev.xexpose.height));
        if (ev.xexpose.count == 0) flush();
        return;
    case ButtonPress: {
        const XButtonEvent& b = ev.xbutton;
        if (b.window != window_) return;
        const CPoint where = point_of(b.x, b.y);
        int32_t axis = 0;
        float distance = 0;
        if (wheel_step(b.button, axis, distance)) {
            frame.dispatchWheel(where, axis, distance, motion_word(b.state));
            return;
        }
        if (b.button > 3) return;
        frame.dispatchMouseDown(where, button_word(b.button, b.state), int32_t(uint32_t(b.time)));
        return;
    }
    case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        if (b.window != window_ || b.button > 3) return;
        frame.dispatchMouseUp(point_of(b.x, b.y), button_word(b.button, b.state));
        return;
    }
    case MotionNotify:
        if (ev.xmotion.window != window_) return;
        frame.dispatchMouseMoved(point_of(ev.xmotion.x, ev.xmotion.y), motion_word(ev.xmotion.state));
        return;
    case EnterNotify:
    case LeaveNotify: {
        // Whatever the crossing's mode: a pointer that leaves while a menu, the window manager or
        // the host grabs it brings NotifyGrab, and one found inside as the grab ends NotifyUngrab.
        // Into a window inside ours, the pointer has not left.
        const XCrossingEvent& c = ev.xcrossing;
        if (c.window != window_ || c.detail == NotifyInferior) return;
        // Leaving with no button held ends the hover; a drag keeps its captured view.
        if (ev.type == LeaveNotify && !(c.state & button_masks))
            frame.dispatchMouseMoved(CPoint(-1, -1), motion_word(c.state));
        else if (ev.type == EnterNotify)
            frame.dispatchMouseMoved(point_of(c.x, c.y), motion_word(c.state));
        return;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = ev.xkey;
        KeySym sym = 0;
        char text[16];
        XLookupString(&key, text, sizeof text, &sym, nullptr);
        VstKeyCode record = key_record(sym, key.state);
        if (!record.virt && !record.character) return;
        if (ev.type == KeyPress)
            frame.dispatchKeyDown(record);
        else
            frame.dispatchKeyUp(record);
        return;
    }
    case DestroyNotify:
        if (ev.xdestroywindow.window == window_) gone_ = true;
        return;
    case ClientMessage: handle_client_message(frame, ev.xclient); return;
    case SelectionRequest: handle_selection_request(ev.xselectionrequest); return;
    case SelectionClear:
        if (ev.xselectionclear.selection == conn_->atom().clipboard) owns_clipboard_ = false;
        return;
    default: return;
    }
}

// ---------------------------------------------------------------------------------------------
// Transfers from other programs: drops and the clipboard

bool x11_port::convert(Atom selection, Atom target, Time time, std::string& data) {
    if (gone()) return false;
    Display* d = display();
    const atoms& a = conn_->atom();
    if (!conn_->trapped([&] {
            XDeleteProperty(d, window_, a.property);
            XConvertSelection(d, selection, target, a.property, window_, time);
        })) {
        gone_ = true;
        return false;
    }
    const auto deadline = steady::now() + std::chrono::milliseconds(transfer_timeout_ms);
    while (!gone()) {
        XEvent ev;
        if (XCheckTypedWindowEvent(d, window_, SelectionNotify, &ev)) {
            const XSelectionEvent& s = ev.xselection;
            if (s.selection != selection || s.target != target) continue;  // an older answer
            if (s.property == None) return false;
            property_value value;
            const bool ok = conn_->read_property(window_, a.property, max_transfer_bytes / 4, true, AnyPropertyType,
                                                 value) &&
                            value.format == 8 && value.type != a.incr && value.complete;
            if (ok) data = std::move(value.bytes);
            // Larger transfers (INCR) are refused: nothing we take is that big.
            if (!ok) log_message("x11_port: a transfer from another program was refused (too large or malformed)");
            return ok;
        }
        if (pump_outside_frame()) continue;
        const int left = remaining_ms(deadline);
        if (left <= 0) break;
        conn_->wait(std::min(left, 50));
    }
    if (!gone()) log_message("x11_port: a transfer from another program timed out");
    return false;
}

void x11_port::send_to(Window target, XClientMessageEvent message) {
    Display* d = display();
    message.type = ClientMessage;
    message.display = d;
    message.window = target;
    message.format = 32;
    XEvent ev{};
    ev.xclient = message;
    // The other program's window may be gone by now.
    conn_->trapped([&] { XSendEvent(d, target, False, NoEventMask, &ev); });
}

void x11_port::handle_client_message(CFrame& frame, const XClientMessageEvent& message) {
    const atoms& a = conn_->atom();
    if (message.format != 32) return;
    if (message.message_type == a.xdnd_enter)
        drop_enter(message);
    else if (message.message_type == a.xdnd_position)
        drop_position(frame, message);
    else if (message.message_type == a.xdnd_leave)
        drop_end(frame, message, false);
    else if (message.message_type == a.xdnd_drop)
        drop_end(frame, message, true);
}

void x11_port::drop_enter(const XClientMessageEvent& message) {
    const atoms& a = conn_->atom();
    if (drop_.drag) drop_.drag->forget();
    drop_ = {};
    const long version = (message.data.l[1] >> 24) & 0xff;
    if (version < 3) return;
    drop_.source = Window(message.data.l[0]);
    drop_.target = message.window;
    drop_.version = int(std::min(version, xdnd_version));
    if (message.data.l[1] & 1) {
        // More than three types: the source lists them on its window (bounded).
        property_value value;
        if (conn_->read_property(drop_.source, a.xdnd_type_list, 1024, false, XA_ATOM, value) && value.format == 32) {
            const auto* list = reinterpret_cast<const unsigned long*>(value.bytes.data());
            for (unsigned long i = 0; i < value.items; ++i) drop_.has_uri_list = drop_.has_uri_list || list[i] == a.uri_list;
        }
    } else {
        for (int i = 2; i < 5; ++i) drop_.has_uri_list = drop_.has_uri_list || Atom(message.data.l[i]) == a.uri_list;
    }
    drop_.drag = new CDragContainer();
}

void x11_port::fetch_drop(Time time) {
    drop_.fetched = true;
    std::string list;
    if (!drop_.has_uri_list || !convert(conn_->atom().xdnd_selection, conn_->atom().uri_list, time, list)) return;
    for (std::string& path : paths_from_uri_list(list)) drop_.drag->addFile(std::move(path));
}

void x11_port::drop_position(CFrame& frame, const XClientMessageEvent& message) {
    if (!drop_.drag || Window(message.data.l[0]) != drop_.source) return;
    const int root_x = int((message.data.l[2] >> 16) & 0xffff);
    const int root_y = int(message.data.l[2] & 0xffff);
    Display* d = display();
    int x = 0, y = 0;
    Window child = 0;
    conn_->trapped([&] { XTranslateCoordinates(d, root_, window_, root_x, root_y, &x, &y, &child); });
    drop_.where = point_of(x, y);
    if (!drop_.fetched) fetch_drop(Time(message.data.l[3]));
    if (gone()) return;
    CDragContainer* drag = drop_.drag;
    drag->remember();
    if (!drop_.entered) {
        drop_.entered = true;
        frame.dispatchDragEnter(drag, drop_.where);
    } else {
        frame.dispatchDragMove(drag, drop_.where);
    }
    const bool accept = drag->getCount() > 0;
    drag->forget();
    if (closed_) return;
    XClientMessageEvent status{};
    status.message_type = conn_->atom().xdnd_status;
    // The window the source speaks to answers: through a proxy, the top-level it found.
    status.data.l[0] = long(drop_.target ? drop_.target : window_);
    // Bit 1: send every position, the views decide per point.
    status.data.l[1] = (accept ? 1 : 0) | 2;
    status.data.l[4] = accept ? long(conn_->atom().xdnd_action_copy) : long(None);
    send_to(drop_.source, status);
}

void x11_port::drop_end(CFrame& frame, const XClientMessageEvent& message, bool dropped) {
    if (!drop_.drag || Window(message.data.l[0]) != drop_.source) return;
    drop_state drop = drop_;
    drop_ = {};
    bool taken = false;
    if (dropped) {
        drop_ = drop;
        if (!drop_.fetched) fetch_drop(Time(message.data.l[2]));
        drop = drop_;
        drop_ = {};
        if (!gone() && drop.drag->getCount() > 0) taken = frame.dispatchDrop(drop.drag, drop.where);
    }
    // A drop with nothing to take ends like a leave, so the view lets go of its highlight.
    if (!taken && drop.entered && !gone() && !(dropped && drop.drag->getCount() > 0))
        frame.dispatchDragLeave(drop.drag, drop.where);
    drop.drag->forget();
    if (!dropped || closed_) return;
    XClientMessageEvent finished{};
    finished.message_type = conn_->atom().xdnd_finished;
    finished.data.l[0] = long(drop.target ? drop.target : window_);
    if (drop.version >= 5) {
        finished.data.l[1] = taken ? 1 : 0;
        finished.data.l[2] = taken ? long(conn_->atom().xdnd_action_copy) : long(None);
    }
    send_to(drop.source, finished);
}

void x11_port::copy_to_clipboard(const ui::pasteboard_content& content) {
    if (gone()) return;
    Display* d = display();
    clipboard_ = content;
    conn_->trapped([&] { XSetSelectionOwner(d, conn_->atom().clipboard, window_, CurrentTime); });
    owns_clipboard_ = XGetSelectionOwner(d, conn_->atom().clipboard) == window_;
}

ui::pasteboard_content x11_port::paste_from_clipboard() {
    ui::pasteboard_content content;
    if (gone()) return content;
    Display* d = display();
    const atoms& a = conn_->atom();
    const Window owner = XGetSelectionOwner(d, a.clipboard);
    if (owner == None) return content;
    // Another editor of this process answers from memory: asking it through the server would
    // wait on this very thread.
    if (x11_port* mine = port_of_window(owner)) return mine->clipboard_;
    std::string data;
    if (convert(a.clipboard, a.uri_list, CurrentTime, data)) {
        content.files = paths_from_uri_list(data);
        content.has_files = !content.files.empty();
        if (content.has_files) return content;
    }
    for (Atom target : {a.utf8_string, a.text_plain_utf8}) {
        if (convert(a.clipboard, target, CurrentTime, data)) {
            content.has_text = true;
            content.text = std::move(data);
            break;
        }
    }
    return content;
}

void x11_port::handle_selection_request(const XSelectionRequestEvent& request) {
    Display* d = display();
    const atoms& a = conn_->atom();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property: the target stands for it.
    const Atom property = request.property == None ? request.target : request.property;
    const long limit = std::min(max_transfer_bytes, XMaxRequestSize(d) * 4 - 64);
    std::string data;
    bool serve = false;
    if (request.selection == a.clipboard && owns_clipboard_ && request.owner == window_) {
        if (request.target == a.targets) {
            std::vector<Atom> targets{a.targets};
            if (clipboard_.has_text) targets.insert(targets.end(), {a.utf8_string, a.text_plain_utf8});
            if (clipboard_.has_files) targets.push_back(a.uri_list);
            conn_->trapped([&] {
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
            });
            reply.property = property;
        } else if (clipboard_.has_text && (request.target == a.utf8_string || request.target == a.text_plain_utf8)) {
            data = clipboard_.text;
            serve = true;
        } else if (clipboard_.has_files && request.target == a.uri_list) {
            data = uri_list_from_paths(clipboard_.files);
            serve = true;
        }
    }
    if (serve && long(data.size()) <= limit) {
        if (conn_->trapped([&] {
                XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            }))
            reply.property = property;
    }
    XEvent ev{};
    ev.xselection = reply;
    conn_->trapped([&] { XSendEvent(d, request.requestor, False, NoEventMask, &ev); });
}

} // namespace platform::gui::x11
