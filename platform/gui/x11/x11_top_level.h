#pragma once
// The top-level window on X11: a window of the root on a display connection of its own, titled
// (WM_NAME and _NET_WM_NAME), closable through WM_DELETE_WINDOW, placed by its client area's
// top-left with static gravity, so that a position read back and moved to again does not creep
// by the window manager's frame. Requests that may fail (the window destroyed by the window
// manager, the user or the server) run under the connection's error trap; such a window, or a
// connection whose input broke, counts as gone.
#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "gui/top_level_window.h"
#include "gui/x11/x11_connection.h"

namespace platform::gui::x11 {

class x11_top_level : public top_level_window {
public:
    // Null without a display or when the window cannot be made.
    static std::unique_ptr<x11_top_level> create(const std::string& title, int32_t width, int32_t height,
                                                 const position& at);
    ~x11_top_level() override;

    void* native_handle() const override { return reinterpret_cast<void*>(uintptr_t(window_)); }
    void set_content_size(int32_t width, int32_t height) override;
    void get_content_size(int32_t& width, int32_t& height) const override;
    void move_to(const position& where) override;
    position get_position() const override;
    state poll() override;

    Window window() const { return window_; }
    Display* display() const { return conn_->display(); }

private:
    x11_top_level() = default;
    bool make(const std::string& title, int32_t width, int32_t height, const position& at);
    void set_hints(int32_t width, int32_t height, bool placed);

    std::unique_ptr<connection> conn_ = std::make_unique<connection>();
    Window window_ = 0;
    Atom wm_protocols_ = None;
    Atom wm_delete_ = None;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool gone_ = false;
    bool close_asked_ = false;
};

// The factory that use_x11_ports installs.
std::unique_ptr<top_level_window> open_top_level_window(const std::string& title, int32_t width, int32_t height,
                                                        const top_level_window::position& at);

} // namespace platform::gui::x11
