#pragma once
// The zone editor's value displays and key/option menus with a multi-edit state. The owner
// sets `mode` from the zone selection: 0 no zone (background only, clicks ignored), 1 one zone
// or equal values (the base control), 2 differing values ("--", and a vertical drag that moves
// every selected zone by the same amount). A press in mode 1 or 2 sends message 0x10004 to the
// listener (the editor keeps the zones' starting values), the end of a multi-edit drag 0x10000
// (the editor reloads every zone display). During that drag the value starts at 0.5 and the
// listener applies its distance from 0.5. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/clip_scope.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "gui/frame.h"

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CColor;
using Controls::CControlListener;
using Controls::CDrawContext;
using Controls::CMouseEventResult;
using Controls::CPoint;
using Controls::CRect;
using Controls::string_convert;

namespace zone_display {
inline constexpr int32_t mode_none = 0;
inline constexpr int32_t mode_single = 1;
inline constexpr int32_t mode_multi = 2;
// To the listener's message operation.
inline constexpr int32_t message_press = 0x10004;
inline constexpr int32_t message_done = 0x10000;
// Modes outside 0..2 behave as 0.
int32_t effective_mode(int32_t mode);
// The value after a multi-edit step: the callback's when set, else whole steps of 1 / scale.
double step_value(double value, double steps, double scale, double offset, Controls::step_function callback);
void send_message(CControlListener* listener, int32_t message);
// What mode 2 shows: "--", or while dragging the converter's text of the change. Without a
// converter (a programming error, but not one to stop a host's drawing for) "--", logged once.
std::string change_text(bool dragging, string_convert convert, double value, double scale, double offset,
                        bool& missing_logged, int32_t tag);
// The text into the rectangle moved by the offset, in the font, colour and alignment given.
void draw_change(CDrawContext* context, const CRect& size, const CPoint& text_offset, const std::string& font,
                 int32_t font_size, const CColor& colour, int32_t align, const std::string& text);
} // namespace zone_display

// The multi-edit state both zone displays add to their base control.
template <class Base>
class zone_multi_edit : public Base {
public:
    using Base::Base;

    int32_t mode = zone_display::mode_none;
    string_convert stringConvert2 = nullptr;  // must be set for mode 2; "--" without
    Controls::step_function step_callback = nullptr;
    bool dragging = false;
    CPoint last_point;

protected:
    int32_t current_mode() const { return zone_display::effective_mode(mode); }
    void send(int32_t message) { zone_display::send_message(this->listener_, message); }

    // Mode 1 draws as the base; modes 0 and 2 their own looks; style bit 12 draws nothing.
    template <class MultiEdit, class Background>
    void draw_by_mode(CDrawContext* context, MultiEdit multi_edit, Background background) {
        const bool nothing = (this->style & Controls::style::no_text_at_all) != 0;
        if (!nothing && current_mode() == zone_display::mode_single) {
            Base::draw(context);
            return;
        }
        if (!nothing && context) {
            Controls::clip_scope clip(context, this->size_);
            if (current_mode() == zone_display::mode_multi)
                multi_edit();
            else
                background();
        }
        this->setDirty(false);
    }

    // The press in mode 2. A press that starts no drag leaves no change text behind.
    CMouseEventResult multi_edit_press(CPoint& where, const int32_t& buttons, bool clear_focus_when_disabled) {
        using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        dragging = true;
        send(zone_display::message_press);
        if (!this->enabled || (this->style & Controls::style::no_mouse)) {
            dragging = false;
            if (!this->enabled && clear_focus_when_disabled && this->frame_) this->frame_->setFocusView(nullptr);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (buttons == (platform::gui::kLButton | platform::gui::kCommand) &&
            (this->style & Controls::style::no_default_click) == 0) {
            dragging = false;
            if (this->getDefaultValue() != this->getValue()) {
                this->setValue(this->getDefaultValue());
                if (this->listener_) this->listener_->valueChanged(nullptr, this);
            }
            this->setDirty(true);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        this->begin_tracking();
        this->beginEdit();
        multi_drag_ = true;
        this->setValue(0.5f);
        last_point = where;
        this->setDirty(true);
        return this->onMouseMoved(where, buttons);
    }

    // Steps whole parameter units (1 / scale each) unless style bits 14 or 15 or a scale of 0
    // switch the step off; the listener hears of every step, also one that changed nothing.
    void multi_edit_step(double steps, double scale, double offset) {
        if (this->style & Controls::style::reverse_drag) steps = -steps;
        if ((this->style & (Controls::style::no_mouse | Controls::style::no_stepping)) == 0 && scale != 0.0) {
            const double v = zone_display::step_value(double(this->getValue()), steps, scale, offset, step_callback);
            if (v == v) {  // a callback's NaN changes nothing
                this->setValue(float(v));
                this->bounceValue();
            }
        }
        if (this->listener_) this->listener_->valueChanged(nullptr, this);
        this->setDirty(true);
    }

    std::string multi_edit_text(double scale, double offset) {
        return zone_display::change_text(dragging, stringConvert2, double(this->getValue()), scale, offset,
                                         converter_missing_logged_, this->getTag());
    }

    bool multi_drag_ = false;  // this control began an edit that its release must end

private:
    bool converter_missing_logged_ = false;
};

class zone_param_display : public zone_multi_edit<Controls::CVSTParamDisplayDeluxe> {
public:
    zone_param_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                       CBitmap* bitmap0, double display_scale, double display_offset, double value_scale,
                       double value_offset, double drag_step, CBitmap* selection_bitmap, uint32_t style,
                       int32_t pixels_per_step, int32_t fine_pixels_per_step, const std::string& font_name,
                       const CColor& font_color, const CColor& back_color, const CColor& highlight_back_color,
                       const CPoint& text_offset, int32_t font_size, int32_t alignment, string_convert convert,
                       bool enabled, const CPoint& background_offset, const CPoint& bitmap0_offset,
                       const CPoint& selection_offset, const CColor& active_font_color, CBitmap* alt_bitmap,
                       const CPoint& alt_offset, CBitmap* disabled_bitmap, const CPoint& disabled_offset,
                       const std::string& text, int32_t max_length, const CColor& extra_color, int32_t font_style,
                       int32_t font_style2, int32_t message_id, void* owner, double change_scale,
                       double change_offset, double step_scale, double step_offset, string_convert convert2);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // Only in mode 1.
    int32_t onArrowKey(VstKeyCode& key) override;

    // Mode 2's look: the background, then (while enabled) "--", or while dragging the change.
    void draw_offscreen_multi_edit(CDrawContext* context);

    double change_scale;
    double change_offset;
    double step_scale;  // 0 switches the drag off
    double step_offset;

protected:
    void gesture_cancelled() override;

private:
    void draw_mode_background(CDrawContext* context);
    void end_multi_drag();
};

class zone_options_param_display : public zone_multi_edit<Controls::vst_option_menu> {
public:
    zone_options_param_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                               CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                               const CColor& back_colour, const CColor& pressed_back_colour,
                               const std::string& font_name, const CColor& text_colour, const CPoint& text_offset,
                               int32_t font_size, int32_t text_align, platform::option_menu::menu* menu,
                               const std::string& initial_text, bool drag_stepping, int32_t step_pixels,
                               const CPoint& base_offset, const CPoint& pressed_offset,
                               const CColor& pressed_text_colour, const CPoint& disabled_offset,
                               const CPoint& popup_offset, const CRect& text_rect, float change_scale,
                               float change_offset, float step_scale, float step_offset, string_convert convert2);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // The base's; in mode 1 a pop-up that a press deferred to here sends 0x10000 once it
    // returns, chosen or not.
    void update(CDrawContext* context) override;

    void draw_offscreen_multi_edit(CDrawContext* context);

    float change_scale;
    float change_offset;
    float step_scale;
    float step_offset;
    bool moved = false;  // a step was applied in the current multi-edit drag

protected:
    void gesture_cancelled() override;

private:
    void draw_mode_background(CDrawContext* context);
};

} // namespace VST::quendel
