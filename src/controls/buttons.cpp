#include "controls/buttons.h"

#include <algorithm>
#include <cmath>

#include "controls/control_bounds.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::ticks_between;

namespace {

constexpr uint32_t undefined_frame_after_states = 0x400000; // style bit 22
constexpr uint32_t undefined_in_frame_1 = 0x40000000;       // style bit 30
constexpr uint32_t inverted = style::invert_x | style::invert_y;

control_setup button_setup(CBitmap* alternate, const CPoint& offset, uint32_t style, bool transparent,
                           double value_scale, double value_offset = 0.0) {
    control_setup setup;
    setup.bitmaps[0] = alternate;
    setup.bitmap_offsets[0] = bounds::offset(offset);
    setup.style = style;
    setup.transparent = transparent;
    setup.value_scale = value_scale;
    setup.value_offset = value_offset;
    return setup;
}

int32_t wrapped_add(int32_t t, int32_t ms) {
    return ticks_between(0, int32_t(uint32_t(t) + uint32_t(ms)));
}

} // namespace

// ---- strip_button ----------------------------------------------------------------------------

strip_button::strip_button(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           const control_setup& setup, int32_t height)
    : CVSTControl(size, listener, tag, background, setup), frame_height(bounds::size(height)) {
    default_value_ = 0.0f;
}

void strip_button::set_bitmap(CBitmap* bitmap, int32_t height) {
    setBackground(bitmap);
    if (bitmap) frame_height = bounds::size(height);
}

void strip_button::draw_frame(CDrawContext* context, int64_t index) {
    if (frame_height <= 0) return;
    draw_bitmap_part(context, background_bitmap(), size_, strip_frame(bitmap_offsets[0], frame_height, index),
                     size_, getTransparency() ? bitmap_mode::transparent : bitmap_mode::plain);
}

// ---- repeat_timer ----------------------------------------------------------------------------

void repeat_timer::start(int32_t now) {
    next_repeat = wrapped_add(now, first_delay_ms);
}

bool repeat_timer::due(int32_t now) {
    if (ticks_between(next_repeat, now) <= 0) return false;
    next_repeat = wrapped_add(next_repeat, interval_ms);
    return true;
}

// ---- CVSTKickButton --------------------------------------------------------------------------

CVSTKickButton::CVSTKickButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t height,
                               CBitmap* background, CBitmap* alternate, const CPoint& offset,
                               uint32_t style_word, bool transparent)
    : strip_button(size, listener, tag, background,
                   button_setup(alternate, offset, style_word, transparent, 1.0), height) {
    value_step = 1.0;
}

CMouseEventResult CVSTKickButton::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    value_ = 1.0f;
    if (!(style & style::no_context_menu) && listener_) listener_->valueChanged(nullptr, this);
    repeat.start(platform::gui::current_ticks());
    if (style & style::kick_on_click) {
        onMouseUp(where, buttons);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVSTKickButton::onMouseMoved(CPoint&, const int32_t& buttons) {
    if (!(buttons & kLButton) || !(style & style::auto_repeat)) return kMouseEventHandled;
    if (repeat.due(platform::gui::current_ticks()) && listener_) listener_->valueChanged(nullptr, this);
    return kMouseEventHandled;
}

CMouseEventResult CVSTKickButton::onMouseUp(CPoint&, const int32_t&) {
    if (!in_drag()) return kMouseEventHandled;
    // Told only at release: with the value still 1, then back to 0.
    if (style & style::no_context_menu) {
        if (listener_) listener_->valueChanged(nullptr, this);
        value_ = 0.0f;
    } else {
        value_ = 0.0f;
        if (listener_) listener_->valueChanged(nullptr, this);
    }
    end_drag();
    return kMouseEventHandled;
}

void CVSTKickButton::draw(CDrawContext* context) {
    bounceValue();
    int64_t frame = 0;
    if (!enabled)
        frame = (style & style::disabled_look) ? 2 : 0;
    else if (value_ != 0.0f)
        frame = 1;
    draw_frame(context, frame);
    if (!control_tracking && getValue() != 0.0f) {
        setValue(0.0f);
        // The pressed look just drawn must not stay: the released one follows next pass.
        invalid();
    }
    setDirty(false);
}

// ---- step_button -----------------------------------------------------------------------------

step_button::step_button(const CRect& size, CControlListener* listener, int32_t tag, int32_t height,
                         CBitmap* background, float scale, float offset_value, CBitmap* alternate,
                         const CPoint& offset, int32_t step_direction, uint32_t style_word, bool transparent)
    : strip_button(size, listener, tag, background,
                   button_setup(alternate, offset, style_word, transparent, scale, offset_value), height),
      direction(step_direction) {}

void step_button::step_once() {
    if (direction == 0)
        step_value(1);
    else if (direction == 1)
        step_value(-1);
}

CMouseEventResult step_button::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    pressed = true;
    setDirty(true);
    step_once();
    if (listener_) listener_->valueChanged(nullptr, this);
    repeat.start(platform::gui::current_ticks());
    return onMouseMoved(where, buttons);
}

CMouseEventResult step_button::onMouseMoved(CPoint&, const int32_t& buttons) {
    if (!(buttons & kLButton) || !in_drag()) return kMouseEventHandled;
    if (repeat.due(platform::gui::current_ticks())) {
        step_once();
        if (listener_) listener_->valueChanged(nullptr, this);
    }
    return kMouseEventHandled;
}

CMouseEventResult step_button::onMouseUp(CPoint&, const int32_t&) {
    pressed = false;
    setDirty(true);
    end_drag();
    return kMouseEventHandled;
}

void step_button::gesture_cancelled() {
    pressed = false;
    setDirty(true);
    CVSTControl::gesture_cancelled();
}

void step_button::draw(CDrawContext* context) {
    bounceValue();
    int64_t frame = 0;
    if (pressed && enabled)
        frame = 1;
    else if (!enabled && (style & style::disabled_look))
        frame = 2;
    draw_frame(context, frame);
    setDirty(false);
}

// ---- CVSTOnOffButton -------------------------------------------------------------------------

CVSTOnOffButton::CVSTOnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                                 CBitmap* background, CBitmap* alternate, uint32_t style_word,
                                 const CPoint& offset, int32_t height, bool transparent)
    : strip_button(size, listener, tag, background,
                   button_setup(alternate, offset, style_word, transparent, 1.0), height) {
    value_step = 1.0;
}

int32_t CVSTOnOffButton::frame_for_value() const {
    if (value_ == undefined_value || !enabled) {
        if (style & undefined_frame_after_states) return 3;
        return (style & undefined_in_frame_1) ? 1 : 0;
    }
    const bool invert = (style & inverted) != 0;
    if (value_ == 1.0f) return invert ? 0 : 1;
    if (value_ == 0.5f) return 2;
    return invert ? 1 : 0;
}

void CVSTOnOffButton::draw(CDrawContext* context) {
    draw_frame(context, frame_for_value());
    setDirty(false);
}

CMouseEventResult CVSTOnOffButton::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Disabled, or showing no value: the click only clears the focus.
    if (!enabled || value_ == undefined_value) return disabled_click();
    if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    value_ = value_ == 1.0f ? 0.0f : 1.0f;
    if (listener_) listener_->valueChanged(nullptr, this);
    if (style & style::jump_to_click) {
        onMouseUp(where, buttons);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventHandled;
}

CMouseEventResult CVSTOnOffButton::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

int32_t CVSTOnOffButton::onArrowKey(VstKeyCode& key) {
    const bool invert = (style & inverted) != 0;
    switch (key.virt) {
    case VKEY_LEFT:
    case VKEY_DOWN:
        value_ = invert ? 1.0f : 0.0f;
        break;
    case VKEY_UP:
    case VKEY_RIGHT:
        value_ = invert ? 0.0f : 1.0f;
        break;
    default:
        return -1;
    }
    report_if_moved();
    return 1;
}

// ---- vst_switch_button -----------------------------------------------------------------------

vst_switch_button::vst_switch_button(const CRect& size, CControlListener* listener, int32_t tag,
                                     CBitmap* background, CBitmap* alternate, uint32_t style_word,
                                     const CPoint& offset, int32_t height, int32_t state_count,
                                     bool transparent)
    : strip_button(size, listener, tag, background,
                   button_setup(alternate, offset, style_word, transparent,
                                double(bounds::count(state_count)) - 1.0),
                   height),
      states(bounds::count(state_count)) {
    value_step = 1.0;
}

bool vst_switch_button::state_of(double value, double& state) const {
    if (states <= 1 || value_step == 0.0 || !std::isfinite(value_step)) return false;
    state = std::floor((value * value_scale + value_offset) / value_step + 0.5);
    return std::isfinite(state);
}

void vst_switch_button::draw(CDrawContext* context) {
    const float value = getValue();
    double s = 0.0;
    int64_t frame = 0;
    if (value != CVSTOnOffButton::undefined_value && enabled) {
        if (state_of(value, s)) frame = whole_part(s * value_step + 0.1);
    } else if (style & undefined_frame_after_states) {
        frame = states;
    }
    draw_frame(context, std::clamp<int64_t>(frame, 0, std::max(states, 0)));
    setDirty(false);
}

CMouseEventResult vst_switch_button::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!enabled || getValue() == CVSTOnOffButton::undefined_value) return disabled_click();
    double s = 0.0;
    // Without states to cycle through the click changes nothing.
    if (!(buttons & kLButton) || !state_of(getValue(), s))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    begin_drag();
    const double at = s * value_step;
    const double next = whole_part(1.1 + at) < states ? at + 1.0 : 0.0;
    setValue(float(std::floor((next - value_offset) / value_step + 0.5) * value_step / value_scale));
    if (listener_) listener_->valueChanged(nullptr, this);
    if (style & style::jump_to_click) {
        onMouseUp(where, buttons);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventHandled;
}

CMouseEventResult vst_switch_button::onMouseUp(CPoint&, const int32_t&) {
    end_drag();
    return kMouseEventHandled;
}

int32_t vst_switch_button::onArrowKey(VstKeyCode& key) {
    if (!enabled) return -1;
    return step_by_arrow(key, 1, 1);
}

// ---- the `_ex` forms -------------------------------------------------------------------------

kick_button_ex::kick_button_ex(const CRect& size, CControlListener* listener, int32_t tag,
                               const menu_ref& shared_menu, const CPoint& offset_of_menu, int32_t height,
                               CBitmap* background, CBitmap* alternate, const CPoint& offset,
                               uint32_t style_word, bool transparent)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, height, background, alternate,
                        offset, style_word, transparent) {}

step_button_ex::step_button_ex(const CRect& size, CControlListener* listener, int32_t tag,
                               const menu_ref& shared_menu, const CPoint& offset_of_menu, int32_t height,
                               CBitmap* background, float scale, float offset_value, CBitmap* alternate,
                               const CPoint& offset, int32_t step_direction, uint32_t style_word,
                               bool transparent)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, height, background, scale,
                        offset_value, alternate, offset, step_direction, style_word, transparent) {}

on_off_button_ex::on_off_button_ex(const CRect& size, CControlListener* listener, int32_t tag,
                                   const menu_ref& shared_menu, const CPoint& offset_of_menu,
                                   CBitmap* background, CBitmap* alternate, uint32_t style_word,
                                   const CPoint& offset, int32_t height, bool transparent)
    : context_menu_form(shared_menu, offset_of_menu, size, listener, tag, background, alternate, style_word,
                        offset, height, transparent) {}

} // namespace VST::Controls
