#pragma once
// Modal windows of the port: what the drawn pop-up menu and the desktop dialogs run in. A
// window has a surface of its own size, shows it, and waits for its next event; a real port
// blocks on the display, the headless one replays a script. When the window or its port is
// gone, waiting answers false and the modal loop ends with nothing chosen.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gui/draw_context.h"
#include "gui/geometry.h"

namespace platform::ui {
class chooser_owner;
}

namespace platform::gui {

// Coordinates are those of the window.
struct modal_event {
    enum kind_type { key, mouse_down, mouse_up, mouse_moved, wheel, closed };
    kind_type kind = closed;
    CPoint where;
    int32_t virtual_key = 0; // VKEY_ codes
    int32_t character = 0;
    float distance = 0;      // wheel: positive moves up
    int32_t modifiers = 0;   // keys: MODIFIER_ bits of the key record
    int32_t buttons = 0;     // mouse: the kit's button word (buttons held or pressed, kShift, kCommand...)
    uint32_t time = 0;       // milliseconds of the window system's clock; 0 when unknown
};

class modal_window {
public:
    virtual ~modal_window() = default;
    // The window's surface, the size of its rectangle.
    virtual CDrawContext* surface() = 0;
    // Puts the surface on the screen.
    virtual void show() = 0;
    // Moves and resizes the window to `where` (screen coordinates; the surface follows) and
    // shows only the parts given (screen coordinates, inside it): elsewhere the window lets
    // through what lies below it, and the host's pixels stay the host's.
    virtual void reshape(const CRect& where, const std::vector<CRect>& parts) = 0;
    // Blocks until the next event; false when the window or the port is gone.
    virtual bool wait_event(modal_event& event) = 0;
};

// The modal loop: draws the content and shows it, then hands it the next event, until the
// content is done. A lost port arrives as a closed event.
template <class Content>
void run_modal(modal_window& window, Content& content) {
    while (!content.done()) {
        if (CDrawContext* surface = window.surface()) {
            surface->setOffset(CPoint());
            surface->resetClipRect();
            content.draw(surface);
        }
        window.show();
        modal_event event;
        if (!window.wait_event(event)) event.kind = modal_event::closed;
        content.handle(event);
    }
}

// What a modal window is to the window system: a menu closes on a click outside and may hold
// the pointer and keyboard while open; a dialog is a window of the host's window, modal to it
// only (every other program stays usable), and takes the keyboard focus.
enum class modal_role { menu, dialog };

// Where modal windows open.
class modal_host {
public:
    virtual ~modal_host() = default;
    // The area a window may take, in screen coordinates.
    virtual CRect screen() const = 0;
    virtual std::unique_ptr<modal_window> open(const CRect& where, modal_role role = modal_role::menu) = 0;
    // The editor's window in screen coordinates, which dialogs centre over; the screen when
    // there is no such window.
    virtual CRect owner_area() const { return screen(); }
    // What the desktop's file choosers in other processes wait with; null when there is no
    // window system to serve meanwhile (they are then not asked).
    virtual ui::chooser_owner* chooser_owner() { return nullptr; }
};

// A window of the size centred over the owner's area and moved inside the screen.
CRect centred_over(const CRect& owner, const CRect& screen, CCoord width, CCoord height);

// No display: windows draw offscreen and their events come from one script shared by every
// window, in order. When the script is used up the port counts as lost, so no loop waits.
class headless_modal_host : public modal_host {
public:
    explicit headless_modal_host(const CRect& screen) : screen_(screen) {}
    ~headless_modal_host() override;

    CRect screen() const override { return screen_; }
    std::unique_ptr<modal_window> open(const CRect& where, modal_role role = modal_role::menu) override;
    CRect owner_area() const override { return owner_.isEmpty() ? screen_ : owner_; }
    ui::chooser_owner* chooser_owner() override { return chooser_owner_; }

    // The editor's area, and the choosers' owner (null: none), as a test sets them.
    void set_owner_area(const CRect& area) { owner_ = area; }
    void set_chooser_owner(ui::chooser_owner* owner) { chooser_owner_ = owner; }

    void script(const std::vector<modal_event>& events) { script_.insert(script_.end(), events.begin(), events.end()); }
    std::size_t events_left() const { return script_.size(); }
    // Windows opened so far, where the last one was and the parts it last showed (its whole
    // rectangle until it is reshaped).
    int32_t windows_opened() const { return opened_; }
    modal_role last_role() const { return last_role_; }
    const CRect& last_window() const { return last_rect_; }
    const std::vector<CRect>& last_parts() const { return last_parts_; }
    // The last picture a window showed (kept after the window closed), or null.
    COffscreenContext* last_picture() const { return picture_; }
    bool save_last_png(const std::string& path) const { return picture_ && picture_->savePNG(path); }

private:
    class window;

    CRect screen_;
    CRect owner_;
    ui::chooser_owner* chooser_owner_ = nullptr;
    std::deque<modal_event> script_;
    int32_t opened_ = 0;
    modal_role last_role_ = modal_role::menu;
    CRect last_rect_;
    std::vector<CRect> last_parts_;
    COffscreenContext* picture_ = nullptr;
};

} // namespace platform::gui
