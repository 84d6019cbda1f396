#pragma once
// The window port on X11: the editor as a child window of the host's window, on a display
// connection of its own. Everything runs on the host's GUI thread: the editor's idle pumps the
// connection, dispatches a bounded number of events to the frame, runs the update pass and
// puts the changed rectangles of the backing surface on the window with XPutImage. Expose is
// answered from the backing surface without drawing views. The port also answers XDND drops
// (versions 3 to 5) and the CLIPBOARD selection, and opens the windows of menus and dialogs.
//
// Drag sources look for XdndAware on the top-level window under the pointer, never on a child
// of it: where the host's top-level that holds the editor has no drop handling of its own (no
// XdndAware, no XdndProxy), the port makes it route drags to the editor window (XdndAware and
// XdndProxy on the top-level, XdndProxy on the editor window to itself), and takes that away
// again when the editor closes. A top-level that handles drops itself keeps them. Of two
// editors in one top-level the first routes its drops; when it closes, the other takes them.
//
// The host may destroy its window, or close the editor, at any moment: a destroyed window
// makes the port "gone" (no more events, pointer queries answer no buttons, modal loops end);
// close releases windows, cursors, images and the connection. A question (a dialog, a menu, a
// desktop chooser's wait) also ends, answered "cancelled", when the editor that was shown is
// hidden (the host unmapped it or its top-level), and when the host closes the editor or the
// plug-in from any thread (ui::end_questions with the host's window).
//
// Dialogs are windows the window manager manages: transient for the host's top-level, in the
// manager's modal state, with the keyboard focus, and no grab, so every other program stays
// usable. Only menus, which close on a click outside, are override-redirect and grab.
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/drag_container.h"
#include "gui/modal_window.h"
#include "gui/window_port.h"
#include "gui/x11/x11_connection.h"
#include "gui/x11/x11_image.h"
#include "ui/back_end.h"
#include "ui/file_chooser.h"
#include "ui/question_scope.h"

namespace platform::gui::x11 {

// Makes the process's editors, and the windows of the editors it hosts, open on X11 (GUI
// thread; before the first editor opens).
void use_x11_ports() noexcept;
// The factory: the port for the host's window id, or null when there is no display or the
// window id is bad.
std::unique_ptr<window_port> open_port(void* parent, CCoord width, CCoord height);

class x11_port : public window_port, public modal_host, public ui::chooser_owner {
public:
    // At most this many events per pump, so a flood cannot hold the host's GUI thread.
    static constexpr int max_events_per_pump = 256;
    // Data from other programs (drops, the clipboard) larger than this is refused.
    static constexpr long max_transfer_bytes = 4L << 20;
    // How long a conversion from another program may take.
    static constexpr int transfer_timeout_ms = 1500;

    ~x11_port() override;

    // Null when the parent window does not exist.
    static std::unique_ptr<x11_port> create(Window parent, CCoord width, CCoord height);

    // window_port
    CDrawContext* backing() override { return closed_ ? nullptr : surface_.context(); }
    void resize(CCoord width, CCoord height) override;
    void show(const CRect& rect) override;
    void flush() override;
    pointer_state query_pointer() override;
    void set_cursor(CCursorType cursor) override;
    void pump_events(CFrame& frame) override;
    bool has_native_view() const override { return !closed_; }
    void close() override;
    void attach(const void* frame) override { frame_ = frame; }
    // While a field edits, the editor window has the X input focus; it goes back to the
    // window that had it (else the host's top-level window) when the edit ends.
    void take_keyboard(bool typing) override;

    // modal_host: menus and dialogs in root coordinates, transient for the host's window.
    CRect screen() const override;
    std::unique_ptr<modal_window> open(const CRect& where, modal_role role = modal_role::menu) override;
    CRect owner_area() const override;
    ui::chooser_owner* chooser_owner() override { return gone() ? nullptr : this; }

    // ui::chooser_owner: while a chooser of another program is open, the editor window
    // repaints and its end is noticed; presses and keys meant for it are dropped, so that
    // nothing done to the frozen editor runs once the chooser closes.
    unsigned long transient_for() const override { return gone() ? 0 : host_top_level(); }
    bool wait(std::vector<pollfd>& fds, int timeout_ms) override;
    // The chooser's viewable top-level (by _NET_WM_PID in the process group, among the window
    // manager's clients or the root's children): transient for the host's top-level, moved and
    // sized to where the drawn file dialog opens.
    bool place_window_of(int process_group) override;

    // The host's top-level window that holds the editor: the nearest ancestor the window
    // manager manages (it has WM_STATE), else the ancestor that is a child of the root.
    Window host_top_level() const;
    const void* frame() const { return frame_; }
    bool keyboard_taken() const { return keyboard_taken_; }

    Window window() const { return window_; }
    Display* display() const { return conn_ ? conn_->display() : nullptr; }
    // The window was destroyed under us or the port was closed.
    bool gone() const { return gone_ || closed_; }
    // A question of this editor is to end: the port is gone, the editor that was shown is
    // hidden, or the host closes it.
    bool questions_end();
    // A point of the editor window in root coordinates.
    CPoint to_root(const CPoint& where);

    // The CLIPBOARD: takes it with the content, or reads the owner's (bounded and timed).
    void copy_to_clipboard(const ui::pasteboard_content& content);
    ui::pasteboard_content paste_from_clipboard();
    bool owns_clipboard() const { return owns_clipboard_; }

private:
    class modal;
    struct drop_state {
        Window source = 0;
        Window target = 0;  // the window the source addresses: the editor's, or the top-level's
        int version = 0;
        bool has_uri_list = false;
        bool fetched = false;
        bool entered = false;
        CDragContainer* drag = nullptr;
        CPoint where;
    };

    x11_port() = default;
    bool make_window(Window parent, CCoord width, CCoord height);
    void dispatch(CFrame& frame, XEvent& event);
    // Inside nested loops: repaints, the window's end and the clipboard's requests; true when
    // one was handled. The editor's other events wait for the next idle.
    bool pump_outside_frame();
    void handle_client_message(CFrame& frame, const XClientMessageEvent& message);
    void handle_selection_request(const XSelectionRequestEvent& request);
    // Asks the owner of the selection for the target and waits for it (bounded).
    bool convert(Atom selection, Atom target, Time time, std::string& data);
    void drop_enter(const XClientMessageEvent& message);
    void drop_position(CFrame& frame, const XClientMessageEvent& message);
    void drop_end(CFrame& frame, const XClientMessageEvent& message, bool dropped);
    void fetch_drop(Time time);
    void send_to(Window target, XClientMessageEvent message);
    // The top-level that holds the editor routes drags to it (again, when the host moved the
    // editor into another top-level); checked at most once a second.
    void route_drops(bool now);
    void unroute_drops();
    // The top-level's XdndProxy names another open editor of this process.
    bool routed_by_a_sibling(Window top);
    void forget_modals();

    void drop_input();
    // The editor window was viewable and is not any more (asked at most every 100 ms).
    bool editor_hidden();

    std::unique_ptr<connection> conn_ = std::make_unique<connection>();
    const void* frame_ = nullptr;
    bool keyboard_taken_ = false;
    Window focus_before_ = None;
    Window window_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    Cursor cursors_[4] = {};
    image_surface surface_;
    std::vector<CRect> pending_;
    CPoint last_pointer_;
    bool gone_ = false;
    bool closed_ = false;
    bool shapes_ = false;  // the server has the shape extension
    drop_state drop_;
    Window drop_top_ = 0;  // the top-level that routes drags to us; 0 for none
    Window drop_checked_ = 0;
    bool sibling_routes_ = false;  // another editor of ours routes drop_checked_
    std::chrono::steady_clock::time_point next_route_check_{};
    bool owns_clipboard_ = false;
    ui::pasteboard_content clipboard_;
    std::vector<modal*> modals_;
    // Named by the host's window: the host's close reaches the port's waits through it.
    std::unique_ptr<ui::question_scope> questions_;
    bool seen_viewable_ = false;
    bool hidden_ = false;
    std::chrono::steady_clock::time_point next_view_check_{};
};

} // namespace platform::gui::x11
