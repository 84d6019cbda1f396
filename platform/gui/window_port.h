#pragma once
// The window port: what the frame needs of a window system. It owns the backing surface the
// frame draws into, shows changed rectangles, answers the pointer, sets the cursor and pumps
// the window's events. The process chooses the port that editors open on; until a window port
// for a display exists, and always in tests, that is the headless port.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gui/draw_context.h"
#include "gui/geometry.h"

namespace platform::gui {

class CFrame;

struct pointer_state {
    CPoint where;         // frame coordinates
    int32_t buttons = 0;  // button bits of the kit's button word (and modifier bits, see below)
    bool has_modifiers = false;  // the modifier bits in buttons are the keys held now
};

class window_port {
public:
    virtual ~window_port() = default;

    // The surface of the frame's size that the update pass draws into (null: nothing drawn).
    virtual CDrawContext* backing() = 0;
    virtual void resize(CCoord width, CCoord height) = 0;
    // Puts the rectangle of the backing surface on the screen.
    virtual void show(const CRect& rect) = 0;
    // Sends what was shown to the display.
    virtual void flush() {}
    // The pointer now. Every call is one query (a real port asks the display each time).
    virtual pointer_state query_pointer() = 0;
    virtual void set_cursor(CCursorType cursor) = 0;
    // Delivers the window's pending events to the frame.
    virtual void pump_events(CFrame& frame) = 0;
    // Whether the port stands for a native window.
    virtual bool has_native_view() const = 0;
    // The frame closed: a port for a display lets go of its windows and connection now, even
    // while a handler still holds the frame.
    virtual void close() {}
    // The frame the port serves, which questions name as their parent (identity only).
    virtual void attach(const void* frame) { (void)frame; }
    // A text field starts (true) or ends (false) editing: a port for a display takes the
    // keyboard focus for its window, and gives it back to where it was.
    virtual void take_keyboard(bool typing) { (void)typing; }
};

// The port that a frame made for a host window opens on; null when that window cannot be
// used (the editor's open then fails).
using window_port_factory = std::unique_ptr<window_port> (*)(void* parent, CCoord width, CCoord height);
// GUI thread; null restores the headless port.
void set_window_port_factory(window_port_factory factory) noexcept;
std::unique_ptr<window_port> make_window_port(void* parent, CCoord width, CCoord height);

// No display: draws into an offscreen picture and records what it is asked. The pointer
// follows a script: each query takes the next scripted state; when the script is used up the
// pointer stays at the last position with every button released, so a loop that waits for a
// release always ends. It stands for a native window, so has_native_view is true.
class headless_port : public window_port {
public:
    headless_port(CCoord width, CCoord height);
    ~headless_port() override;

    CDrawContext* backing() override { return image_; }
    void resize(CCoord width, CCoord height) override;
    // The records keep the newest record_limit entries: a long session keeps no more.
    static constexpr std::size_t record_limit = 256;
    void show(const CRect& rect) override { record(shown_, rect); }
    void flush() override { ++flushes_; }
    pointer_state query_pointer() override;
    void set_cursor(CCursorType cursor) override { record(cursors_, cursor); }
    void pump_events(CFrame&) override { ++pumps_; }
    bool has_native_view() const override { return true; }
    void take_keyboard(bool typing) override { keyboard_.push_back(typing); }

    COffscreenContext* image() const { return image_; }
    // The states the next queries answer, in order (replaces any rest of an older script).
    void script_pointer(std::vector<pointer_state> states);
    // Where the last event put the pointer; queries answer it (released) while no script runs.
    void note_event(const CPoint& where) { last_.where = where; }

    const std::vector<CRect>& shown() const { return shown_; }
    void clear_shown() { shown_.clear(); }
    const std::vector<CCursorType>& cursors() const { return cursors_; }
    int32_t pumps() const { return pumps_; }
    int32_t flushes() const { return flushes_; }
    // Every take and release of the keyboard, in order.
    const std::vector<bool>& keyboard_requests() const { return keyboard_; }

private:
    template <class T>
    static void record(std::vector<T>& records, const T& entry) {
        if (records.size() >= record_limit) records.erase(records.begin(), records.begin() + record_limit / 2);
        records.push_back(entry);
    }

    COffscreenContext* image_ = nullptr;
    std::deque<pointer_state> script_;
    pointer_state last_;
    std::vector<CRect> shown_;
    std::vector<CCursorType> cursors_;
    int32_t pumps_ = 0;
    int32_t flushes_ = 0;
    std::vector<bool> keyboard_;
};

} // namespace platform::gui
