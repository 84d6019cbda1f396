#pragma once
// The headless test driver of the editor toolkit: opens an editor (or takes a bare frame) on the
// headless port, sends it mouse, wheel, key and drop events, runs idle passes on a fake clock,
// and reads back the picture. Recorders beside it log what reached the host, a listener and
// probe views.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gui/control.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/window_port.h"

namespace gui_test {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CPoint;

// Every toolkit timer reads this clock while it exists.
class fake_clock {
public:
    explicit fake_clock(int32_t start = 100000);
    ~fake_clock();
    fake_clock(const fake_clock&) = delete;
    fake_clock& operator=(const fake_clock&) = delete;

    void advance(int32_t ms);
    void set(int32_t now);
    int32_t now() const;
};

// The host side: a callback that records every call the plug-in makes.
struct host_call {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    friend bool operator==(const host_call&, const host_call&) = default;
};
// The plug-in may call from its audio thread as well: the records are taken under a lock, and
// the test reads them once the other threads are done.
intptr_t recording_host(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
std::vector<host_call>& host_calls();
// The thread of each recorded call, in the same order.
std::vector<std::thread::id>& host_call_threads();
// Under the records' lock, while the plug-in may still call: the threads of the calls of one
// opcode so far, and a fresh start of both records.
std::vector<std::thread::id> host_call_threads_of(int32_t opcode);
void clear_host_calls();

// The bytes in which what the idle passes left on the frame's headless port differs from a full
// redraw of the frame into a picture of its own: passes that redraw only the changed parts must
// leave the same pixels.
size_t screen_against_full_redraw(platform::gui::CFrame* frame);

// One shared log of what views and listeners were told, as short texts ("a.down 3,4 b=2").
std::vector<std::string>& event_log();

// A listener that writes "valueChanged tag=T v=V", "beginEdit tag=T", "endEdit tag=T" to the log.
class recording_listener : public platform::gui::CControlListener {
public:
    void valueChanged(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
    void controlBeginEdit(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
    void controlEndEdit(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
};

class gui_driver {
public:
    explicit gui_driver(int32_t start_ticks = 100000);
    ~gui_driver();
    gui_driver(const gui_driver&) = delete;
    gui_driver& operator=(const gui_driver&) = delete;

    // Opens the editor on the headless port (with a stand-in host window) and drives its frame.
    bool open(platform::gui::AEffGUIEditor& editor);
    // Drives a frame made by the test.
    void attach(platform::gui::CFrame* frame);
    platform::gui::CFrame* frame() const;
    platform::gui::headless_port* port() const;

    platform::gui::CMouseEventResult mouse_down(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton);
    platform::gui::CMouseEventResult mouse_move(CCoord x, CCoord y, int32_t buttons = 0);
    platform::gui::CMouseEventResult mouse_up(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton);
    void click(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton);
    // Press at the first point, moves through the rest with the buttons held, release at the last.
    void drag(const std::vector<CPoint>& path, int32_t buttons = platform::gui::kLButton);
    bool wheel(CCoord x, CCoord y, float distance, int32_t axis = 0, int32_t buttons = 0);
    // Through the editor when one is open (answers 1 or -1 as the frame does).
    int32_t key(int32_t character, uint8_t virtual_key = 0, uint8_t modifiers = 0);
    bool drop(const std::vector<std::string>& files, CCoord x, CCoord y);
    void script_pointer(const std::vector<platform::gui::pointer_state>& states);
    void advance_ms(int32_t ms) { clock_.advance(ms); }

    // One update pass.
    void idle();
    // The whole frame repainted.
    void render();
    bool save_png(const std::string& path) const;
    CColor pixel(CCoord x, CCoord y) const;
    // The source pixel of a probe bitmap that landed at (x, y).
    CPoint source_at(CCoord x, CCoord y) const;
    const std::vector<platform::gui::CCursorType>& cursors() const;

private:
    fake_clock clock_;
    platform::gui::AEffGUIEditor* editor_ = nullptr;
    platform::gui::CFrame* frame_ = nullptr;
    int host_window_ = 0;  // its address stands in for the host's window
};

} // namespace gui_test
