#pragma once
// The frame: the root container of an editor's views, made by the editor's open on the window
// port the process chose. It turns the port's events into calls on views, runs the update pass
// and tracks what spans events: the capture of a gesture, the hovered view, the focus view, the
// target of a drop and the control that last took a press.
//
// Rules the views can rely on:
// - Presses go to the topmost visible, mouse-enabled view whose mouseable area holds the point
//   (see view_container.h for results 1, 2 and 3). A second press of the same button less than
//   500 ms and at most 4 pixels (in x and in y) after the previous one carries kDoubleClick;
//   the press after a double click starts anew.
// - Moves while no view holds a capture are hover: the innermost visible, mouse-enabled view
//   under the pointer gets onMouseEntered, onMouseMoved, and onMouseExited when the pointer
//   leaves it.
// - Keys go to the focus view. When it answers -1 to an arrow key (left, up, right, down), the
//   control that last took a press (answer 1 or 3), if still in the tree and visible, gets
//   onArrowKey, and its answer is the frame's.
// - Wheel moves go to the view under the pointer, the axis passed through.
// - Every view the frame keeps across events holds a reference; a view that leaves the tree
//   loses capture, hover, drop target and focus (without looseFocus) at once.
// - The update pass (idle, doIdleStuff): update on every view, visible or not, except the
//   hidden ones that poll only what they show (view.h), which are updated once shown, before
//   they are drawn; then the rectangles of the visible views whose isDirty is true (each asked
//   once) together with the invalidated ones; then one drawing of the tree back to front, each
//   view once, clipped to exactly those rectangles; then the port shows them. A pass never
//   nests, and what is marked dirty while it draws waits for the next pass.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/ticks.h"
#include "gui/view_container.h"
#include "gui/window_port.h"

namespace platform::gui {

class AEffGUIEditor;
class CControl;

class CFrame : public CViewContainer {
public:
    // A frame for the host window, on the port the process chose.
    CFrame(const CRect& size, void* parent, AEffGUIEditor* editor);
    // A frame on the given port (tests and benchmarks).
    CFrame(const CRect& size, std::unique_ptr<window_port> port, AEffGUIEditor* editor = nullptr);
    ~CFrame() override;

    AEffGUIEditor* getEditor() const { return editor_; }
    window_port* getPort() const { return port_.get(); }
    // Ends the frame's life on its port: no more events, drawing or pointer queries (a polling
    // loop sees the buttons released). The editor's close calls it before dropping its
    // reference.
    void close();
    bool isClosed() const { return closed_; }
    // Whether the frame is open on a port that stands for a native window.
    bool hasNativeView() const { return port_ && !closed_ && port_->has_native_view(); }

    // Resizes the frame and the port's surface; everything repaints.
    bool setSize(CCoord width, CCoord height);

    // Focus: the old view's looseFocus runs once, then the new one's takeFocus. A request made
    // from inside either is ignored. While the focus view takes typing the port holds the
    // keyboard; it lets go when the focus moves to a view that does not, or to none.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focus_; }
    // The innermost control that took the latest press it noted (answer 1 or 3), if still in
    // the tree; a press that no control takes leaves it as it was.
    CView* getLastPressedControl() const { return last_mouse_control_; }

    // Milliseconds of the toolkit's clock; compare through ticks_between.
    int32_t getTicks() const { return current_ticks(); }
    // The pointer for loops inside handlers. getCurrentMouseButtons asks the port (one query)
    // and adds the modifier keys held now where the port knows them, else those of the last
    // event; getCurrentMouseLocation answers the
    // position of the latest query or event, whichever came last. Closed: no buttons.
    int32_t getCurrentMouseButtons();
    void getCurrentMouseLocation(CPoint& where) const { where = pointer_; }
    // The button word of the last event.
    int32_t getLastButtons() const { return last_buttons_; }

    void setCursor(CCursorType cursor);
    CCursorType getCursor() const { return cursor_; }

    // Begin and end of a control's edit, on to the editor, which tells the host.
    void beginEdit(CControl* control);
    void endEdit(CControl* control);

    // Adds a rectangle (frame coordinates) to repaint in the next pass.
    void invalidRect(const CRect& rect);
    // The update pass.
    void idle();
    // Inside handlers: the port's events, one update pass, then the port's flush.
    void doIdleStuff();

    // True while the press being handled is a double click.
    bool isDoubleClick() const { return in_press_ && (press_buttons_ & kDoubleClick) != 0; }
    // Counts the musician's input that may change something without its control's value or a
    // view's message saying so: presses, releases, moves while a view holds a press, keys that
    // neither the focus view nor the arrow-key control took, and drops (hover, wheel turns and
    // key releases do not count).
    // An owner compares it with the count it saw last.
    uint32_t getInputCount() const { return input_count_; }

    // Events from the port, in frame coordinates.
    CMouseEventResult dispatchMouseDown(const CPoint& where, int32_t buttons);
    // A press at the time of the window system's event (milliseconds, wrapping like the ticks).
    CMouseEventResult dispatchMouseDown(const CPoint& where, int32_t buttons, int32_t event_ticks);
    CMouseEventResult dispatchMouseMoved(const CPoint& where, int32_t buttons);
    CMouseEventResult dispatchMouseUp(const CPoint& where, int32_t buttons);
    bool dispatchWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons);
    int32_t dispatchKeyDown(VstKeyCode& key);
    int32_t dispatchKeyUp(VstKeyCode& key);
    void dispatchDragEnter(CDragContainer* drag, const CPoint& where);
    void dispatchDragMove(CDragContainer* drag, const CPoint& where);
    void dispatchDragLeave(CDragContainer* drag, const CPoint& where);
    bool dispatchDrop(CDragContainer* drag, const CPoint& where);

    // The innermost visible, mouse-enabled view under the point (frame coordinates), or none.
    CView* viewUnder(const CPoint& where) const;

    // From containers: a view took a press; a view left the tree.
    void notePress(CView* view);
    void onViewDetached();

private:
    // Holds the frame for the length of a dispatch: a handler may close the editor.
    class dispatch_guard;

    void collect_dirty(CView* view, const CPoint& origin, held_views& dirty);
    bool in_tree(const CView* view) const;
    void set_tracked(CView*& slot, CView* view);
    // Moves a tracked target to now: leave on the old one, then enter on the new one.
    template <class Leave, class Enter>
    void switch_target(CView*& slot, CView* now, Leave leave, Enter enter);
    void update_hover(const CPoint& where, int32_t buttons);
    void update_drag_target(CDragContainer* drag, const CPoint& where);
    // Tells the port whether the focus view takes typing, when that changed.
    void sync_keyboard();
    CDrawContext* context() const { return port_ && !closed_ ? port_->backing() : nullptr; }

    AEffGUIEditor* editor_;
    std::unique_ptr<window_port> port_;
    bool closed_ = false;
    std::vector<CRect> invalid_;
    bool in_pass_ = false;

    CView* focus_ = nullptr;  // each tracked view holds a reference
    CView* hover_ = nullptr;
    CView* drag_target_ = nullptr;
    CView* last_mouse_control_ = nullptr;
    bool focus_moving_ = false;
    bool keyboard_taken_ = false;

    CPoint pointer_;
    int32_t last_buttons_ = 0;
    CCursorType cursor_ = kCursorDefault;

    uint32_t input_count_ = 0;
    bool in_press_ = false;
    bool press_noted_ = false;
    int32_t press_buttons_ = 0;
    bool have_previous_press_ = false;
    int32_t previous_press_ticks_ = 0;
    CPoint previous_press_where_;
    int32_t previous_press_button_ = 0;
};

} // namespace platform::gui
