#include "gui/x11/x11_top_level.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace platform::gui::x11 {

std::unique_ptr<top_level_window> open_top_level_window(const std::string& title, int32_t width, int32_t height,
                                                        const top_level_window::position& at) {
    return x11_top_level::create(title, width, height, at);
}

std::unique_ptr<x11_top_level> x11_top_level::create(const std::string& title, int32_t width, int32_t height,
                                                     const position& at) {
    std::unique_ptr<x11_top_level> w(new x11_top_level());
    if (!w->conn_->display() || !w->make(title, width, height, at)) return nullptr;
    return w;
}

bool x11_top_level::make(const std::string& title, int32_t width, int32_t height, const position& at) {
    Display* d = conn_->display();
    const int screen = DefaultScreen(d);
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    const bool placed = at.x != -1;
    const int x = placed ? at.x : std::max(0, (DisplayWidth(d, screen) - width_) / 2);
    const int y = placed ? at.y : std::max(0, (DisplayHeight(d, screen) - height_) / 2);
    const bool made = conn_->trapped([&] {
        window_ = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, unsigned(width_), unsigned(height_), 0,
                                      BlackPixel(d, screen), BlackPixel(d, screen));
    });
    if (!made || !window_) return false;
    XSelectInput(d, window_, StructureNotifyMask);
    wm_protocols_ = XInternAtom(d, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, window_, &wm_delete_, 1);
    XStoreName(d, window_, title.c_str());
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    set_hints(width_, height_, true);
    const bool shown = conn_->trapped([&] {
        XMapRaised(d, window_);
        XMoveWindow(d, window_, x, y);
    });
    return shown;
}

// The size is the editor's, not the user's to change; the position is ours (static gravity).
void x11_top_level::set_hints(int32_t width, int32_t height, bool placed) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PMinSize | PMaxSize | PWinGravity | (placed ? USPosition : 0);
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(conn_->display(), window_, hints);
    XFree(hints);
}

x11_top_level::~x11_top_level() {
    if (window_ && !gone_) conn_->trapped([&] { XDestroyWindow(conn_->display(), window_); });
}

void x11_top_level::set_content_size(int32_t width, int32_t height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (gone_ || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    if (!conn_->trapped([&] {
            set_hints(width, height, false);
            XResizeWindow(conn_->display(), window_, unsigned(width), unsigned(height));
        }))
        gone_ = true;
}

void x11_top_level::get_content_size(int32_t& width, int32_t& height) const {
    width = width_;
    height = height_;
}

void x11_top_level::move_to(const position& where) {
    if (gone_) return;
    if (!conn_->trapped([&] { XMoveWindow(conn_->display(), window_, where.x, where.y); })) gone_ = true;
}

top_level_window::position x11_top_level::get_position() const {
    position p;
    if (gone_) return p;
    Display* d = conn_->display();
    int x = 0, y = 0;
    Window child = 0;
    auto* self = const_cast<x11_top_level*>(this);
    if (self->conn_->trapped([&] { XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &x, &y, &child); }))
        p = {x, y};
    return p;
}

top_level_window::state x11_top_level::poll() {
    Display* d = conn_->display();
    while (!gone_ && XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == DestroyNotify && ev.xdestroywindow.window == window_) {
            gone_ = true;
        } else if (ev.type == ClientMessage && ev.xclient.window == window_ &&
                   Atom(ev.xclient.message_type) == wm_protocols_ && Atom(ev.xclient.data.l[0]) == wm_delete_) {
            close_asked_ = true;
        }
    }
    if (gone_) return state::gone;
    return close_asked_ ? state::close_asked : state::shown;
}

} // namespace platform::gui::x11
