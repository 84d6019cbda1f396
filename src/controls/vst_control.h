#pragma once
// The base of every control the editor shows. On top of the toolkit's control it adds three
// more bitmap slots with their source offsets, the mapping between the 0..1 value and the
// parameter's own units (keyboard stepping), a taper between the value the outside sees and
// the value the control draws, highlight and mark states, a style word (control_style.h), an
// enabled flag and a delegate for scripted panels.
//
// Also here: the listener the editor implements, the process-wide drag flag, and the two-part
// controls (a master with invisible slaves that carry its extra values under their own tags).
// GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/control_style.h"
#include "gui/bitmap.h"
#include "gui/control.h"

namespace VST::Controls {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CControl;
using platform::gui::CControlListener;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::of_exact_class;
using platform::gui::CView;

class CVSTControl;

// 1 while a control of the library tracks the mouse (mouse-down to mouse-up) or shows its own
// pop-up; the editor's idle skips its hover update meanwhile. GUI thread only.
extern uint8_t control_tracking;

// The editor's listener: the toolkit's, plus numbered messages (ids from 0x10000) with data.
class CVSTControlListener : public CControlListener {
public:
    virtual int32_t message(int32_t /*id*/, void* /*data*/) { return 0; }
};

// Receiver of scripted-panel events; set by the custom panels, not owned by the control.
class vst_control_delegate {
public:
    virtual ~vst_control_delegate() = default;
    // After the control's value changed through the user (a menu choice among others).
    virtual void control_value_changed(CVSTControl* /*control*/) {}
    virtual void control_focus_changed(CVSTControl* /*control*/, bool /*focused*/) {}
};

// Byte offsets of the characters of a UTF-8 text (a character starts at every byte that is
// no continuation byte), so that text is only ever cut between characters.
std::vector<size_t> utf8_character_starts(std::string_view text);

// Replaces the arithmetic of one keyboard step: (direction +1 or -1, value, scale, offset).
using step_function = double (*)(double direction, double value, double scale, double offset);

// What a subclass hands to the base besides the toolkit's part; every field left alone keeps
// the base's default.
struct control_setup {
    std::array<CBitmap*, 4> bitmaps{};  // retained by the control
    std::array<CPoint, 4> bitmap_offsets{};
    double value_scale = 0.0;
    double value_offset = 0.0;
    int32_t alpha = 128;
    uint32_t style = 0;
    bool transparent_bitmaps = false;
    bool enabled = true;
    bool transparent = false;  // the toolkit's transparency flag
    uint8_t reserved = 0;
};

class CVSTControl : public CControl {
public:
    CVSTControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
                CBitmap* background = nullptr);
    CVSTControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                const control_setup& setup);
    ~CVSTControl() override;

    // A copy of the toolkit's part (size, tag, listener, background, range, value); the fields
    // added here start at their defaults, with no bitmaps. The caller holds its reference.
    virtual CVSTControl* newCopy() const;

    // Draws nothing; each subclass draws.
    void draw(CDrawContext* context) override;
    // Through the taper: stores x^taper, reads stored^(1/taper).
    void setValue(float value) override;
    float getValue() const override;
    // A disabled control only clears the frame's focus view (consumed); otherwise the kit's.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // Added operations, in this order.
    virtual void setTransparent(bool state) { setTransparency(state); }
    virtual bool isTransparent() const { return getTransparency(); }
    int32_t onArrowKey(VstKeyCode& key) override;
    // Redraw only on a change.
    virtual void setHighlight();
    virtual void clearHighlight();
    // Redraw always.
    virtual void setMarked();
    virtual void clearMarked();
    CPoint getFrameOrigin() const override { return CView::getFrameOrigin(); }
    virtual CPoint getDrawOrigin() const { return getFrameOrigin(); }

    // Moves the value by whole parameter units (steps used as a whole number), then clamps it.
    void step_value(double steps);
    // Moves the value by `steps` units and snaps it to multiples of `grid` units, towards the
    // step's direction; a grid of 0 or less snaps to nothing.
    void step_value_on_grid(int32_t steps, int32_t grid);
    // The text as it fits max_width pixels in the context's font, cut at a character boundary
    // with "..." appended; empty when even a short cut does not fit.
    static std::string fit_text(CDrawContext* context, CCoord max_width, std::string_view text);

    // A taper of 0, below 0 or not finite acts as 1.
    double effective_taper() const;

    CBitmap* get_bitmap(int index) const { return bitmaps[size_t(index)]; }
    // Replaces a slot (retains the new bitmap, releases the old one).
    void set_bitmap(int index, CBitmap* bitmap);
    bool isEnabled() const { return enabled; }
    // Redraws only when the flag changes.
    void setEnabled(bool state);

    step_function step_callback = nullptr;
    CPoint bitmap_offsets[4];
    double value_scale = 0.0;
    double value_offset = 0.0;
    double value_step = 0.0001;
    double taper = 1.0;
    int32_t alpha = 128;
    uint32_t style = 0;
    bool transparent_bitmaps = false;
    bool highlight = false;
    bool marked = false;
    uint8_t reserved = 0;
    bool enabled = true;
    bool popup_active = false;
    vst_control_delegate* delegate = nullptr;

protected:
    // The shared drawing rule of controls with a background and a handle.
    // Background: bitmaps 0 while highlighted (when set), else the toolkit's background.
    CBitmap* background_bitmap() const;
    // Handle: bitmaps 2 while highlighted (when set), else bitmaps 1; null for none.
    CBitmap* handle_bitmap() const;
    // The background into the control's rectangle from bitmap_offsets 0.
    void draw_background_bitmap(CDrawContext* context);
    // The handle into dest from bitmap_offsets 1: alpha-blended with style bit 19, else
    // transparent with transparent_bitmaps, else plain.
    void draw_handle(CDrawContext* context, const CRect& dest);
    // Background, handle into handle_dest, then recorded as drawn.
    void draw_background_and_handle(CDrawContext* context, const CRect& handle_dest);

    // The drag flag, owned by the control that set it, so that every way its gesture ends
    // clears it: mouse-up, leaving the tree while holding the capture, destruction.
    void begin_tracking();
    void end_tracking();
    bool owns_tracking() const { return owns_tracking_; }
    // A user edit under the drag flag: the flag and beginEdit at its start; its end (the
    // mouse-up, or the control leaving the tree mid-gesture) sends endEdit once and clears the
    // flag. A drag begun while one runs ends the old one first, so edits always pair.
    void begin_drag();
    void end_drag();
    bool in_drag() const { return in_drag_; }
    // The control left the tree (or its frame) in the middle of a gesture: end it.
    virtual void gesture_cancelled() {
        if (in_drag_)
            end_drag();
        else
            end_tracking();
    }
    // A click on a disabled control: clears the frame's focus view, consumed.
    CMouseEventResult disabled_click();
    // The reset click: buttons exactly left + Command, style bit 18 clear. Sets the default
    // value and tells the listener when that changed it; true when the click was taken.
    bool command_click_reset(int32_t buttons);
    // Arrow keys by stepping: left and right move `sideways` steps, down and up `upright`
    // steps, one step at a time; the listener hears of a value that differs from the one last
    // drawn. 1 for an arrow key, -1 for any other.
    int32_t step_by_arrow(const VstKeyCode& key, int32_t sideways, int32_t upright);
    // Tells the listener when the value differs from the one last drawn.
    void report_if_moved();
    // Tells the listener when the control is dirty (moved, or marked for redraw).
    void report_if_dirty();

public:
    void setParentView(CView* parent) override;
    void setParentFrame(platform::gui::CFrame* frame) override;

private:
    void apply(const control_setup& setup);
    // Calls the step callback |n| times (n truncated), stopping once the value lies at or past
    // the range end in the step's direction; the final clamp makes that the same result.
    void run_step_callback(double steps);

    CBitmap* bitmaps[4] = {};
    bool owns_tracking_ = false;
    bool in_drag_ = false;
};

// A control with partners that hold its further values (the y of an x/y pad) under their own
// tags. The slaves live in the view tree like any control; the master only points at them.
class CVSTSlaveControl;

class CVSTMasterControl : public CVSTControl {
public:
    using CVSTControl::CVSTControl;
    ~CVSTMasterControl() override;

    // Dirty when a slave's value moved (asked in list order) or a linked control's value
    // differs from the one last drawn, else the master's own answer.
    bool isDirty() const override;
    // Recording the master as drawn records its slaves as drawn too: the master draws them.
    void setDirty(bool state = true) override;

    const std::vector<CVSTSlaveControl*>& get_slaves() const { return slaves; }

    // A control of the tree that stands for one more value of the master (the pad's second
    // axis held by a value display): it joins the members after the slaves. The master holds
    // a reference on it until the master goes, so a member never dangles; a null is refused.
    void link_control(CControl* control);
    const std::vector<CControl*>& get_linked() const { return linked; }
    // Member i: the slaves in their order, then the linked controls; null past the end.
    CControl* member(size_t index) const;
    size_t member_count() const { return slaves.size() + linked.size(); }

protected:
    friend class CVSTSlaveControl;
    std::vector<CVSTSlaveControl*> slaves;
    std::vector<CControl*> linked;
    std::vector<float> linked_drawn;
};

class CVSTSlaveControl : public CVSTControl {
public:
    // Invisible, clean, appended to the master's slaves (a null master is allowed).
    CVSTSlaveControl(const CRect& size, CControlListener* listener, int32_t tag, CVSTMasterControl* master);
    ~CVSTSlaveControl() override;

    void draw(CDrawContext*) override {}
    void setHighlight() override {}
    void clearHighlight() override {}
    void setMarked() override {}
    void clearMarked() override {}
    // Never drawn on its own: the master asks value_moved instead.
    bool isDirty() const override { return false; }
    bool value_moved() const { return CControl::isDirty(); }

    CVSTMasterControl* get_master() const { return master; }

private:
    friend class CVSTMasterControl;
    CVSTMasterControl* master;
};

} // namespace VST::Controls
