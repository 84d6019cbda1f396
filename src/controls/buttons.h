#pragma once
// Buttons drawn from a strip of frames: the momentary kick button (1 while pressed, back to 0
// at release and at its next drawing outside a drag), the step button that nudges its value up
// or down with auto-repeat, the on/off button, and the multi-state button that cycles through
// its states. The `_ex` forms add the right-click menu: the kick and step buttons open it on
// every right click, the on/off button only with style bit 31 clear.
//
// Repeats run while move events arrive with the left button held: the first 500 ms after the
// press, then one per 100 ms, at most one per event; times compare in wrapping milliseconds.
#include <cstdint>

#include "controls/bitmap_parts.h"
#include "controls/context_menu_form.h"
#include "controls/vst_control.h"

namespace VST::Controls {

// The strip and its frame height of a button; set_bitmap of the custom panels.
class strip_button : public CVSTControl {
public:
    using CVSTControl::set_bitmap;
    // Replaces the background (retained before the old one is released); with a bitmap the
    // frame height is taken too.
    void set_bitmap(CBitmap* bitmap, int32_t height);

    int32_t frame_height;

protected:
    strip_button(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 const control_setup& setup, int32_t height);
    // Frame `index` of the strip (or the alternate while highlighted) into the rectangle,
    // transparent by the toolkit's flag; nothing without a strip or with no frame height.
    void draw_frame(CDrawContext* context, int64_t index);
};

// The repeat clock of the kick and step buttons.
struct repeat_timer {
    static constexpr int32_t first_delay_ms = 500;
    static constexpr int32_t interval_ms = 100;

    void start(int32_t now);
    // True (and the next repeat moved on by one interval) when now lies past the next repeat.
    bool due(int32_t now);

    int32_t next_repeat = 0;
};

class CVSTKickButton : public strip_button {
public:
    CVSTKickButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t frame_height,
                   CBitmap* background, CBitmap* alternate, const CPoint& offset, uint32_t style,
                   bool transparent);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // Its update is the view's: nothing to poll.
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this); }

    repeat_timer repeat;
};

class step_button : public strip_button {
public:
    // direction 0 steps up, 1 down, any other value steps nothing (and still reports).
    step_button(const CRect& size, CControlListener* listener, int32_t tag, int32_t frame_height,
                CBitmap* background, float value_scale, float value_offset, CBitmap* alternate,
                const CPoint& offset, int32_t direction, uint32_t style, bool transparent);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    int32_t direction;
    bool pressed = false;
    repeat_timer repeat;

protected:
    void gesture_cancelled() override;

private:
    void step_once();
};

class CVSTOnOffButton : public strip_button {
public:
    static constexpr float undefined_value = -2.0f;

    CVSTOnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                    CBitmap* alternate, uint32_t style, const CPoint& offset, int32_t frame_height,
                    bool transparent);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
    int32_t onArrowKey(VstKeyCode& key) override;
    // Its update is the view's: nothing to poll.
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this); }

    // The frame drawn for the current value and state.
    int32_t frame_for_value() const;
};

class vst_switch_button : public strip_button {
public:
    vst_switch_button(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                      CBitmap* alternate, uint32_t style, const CPoint& offset, int32_t frame_height,
                      int32_t states, bool transparent);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
    int32_t onArrowKey(VstKeyCode& key) override;

    // floor((value x value_scale + value_offset) / value_step + 0.5); false when the step or
    // the scale leave no state to compute (a button of one state or none, a step of 0).
    bool state_of(double value, double& state) const;

    int32_t states;
};

class kick_button_ex : public context_menu_form<CVSTKickButton, menu_switch::always, true> {
public:
    kick_button_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                   const CPoint& menu_offset, int32_t frame_height, CBitmap* background, CBitmap* alternate,
                   const CPoint& offset, uint32_t style, bool transparent);
};

class step_button_ex : public context_menu_form<step_button, menu_switch::always, true> {
public:
    step_button_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                   const CPoint& menu_offset, int32_t frame_height, CBitmap* background, float value_scale,
                   float value_offset, CBitmap* alternate, const CPoint& offset, int32_t direction,
                   uint32_t style, bool transparent);
};

class on_off_button_ex : public context_menu_form<CVSTOnOffButton, menu_switch::top_style_bit, true> {
public:
    on_off_button_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                     const CPoint& menu_offset, CBitmap* background, CBitmap* alternate, uint32_t style,
                     const CPoint& offset, int32_t frame_height, bool transparent);
};

} // namespace VST::Controls
