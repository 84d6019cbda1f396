#include "controls/zone_param_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "controls/value_formatters.h"
#include "gui/gui_log.h"

namespace VST::quendel {

using Controls::CCoord;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kShift;
namespace style = Controls::style;

// ---- shared pieces ------------------------------------------------------------------------------

int32_t zone_display::effective_mode(int32_t mode) { return mode == mode_single || mode == mode_multi ? mode : mode_none; }

double zone_display::step_value(double value, double steps, double scale, double offset,
                                Controls::step_function callback) {
    if (callback) return callback(steps, value, scale, offset);
    return (std::floor(value * scale + 0.5) + steps) / scale;
}

void zone_display::send_message(CControlListener* listener, int32_t message) {
    if (auto* editor = dynamic_cast<Controls::CVSTControlListener*>(listener)) editor->message(message, nullptr);
}

std::string zone_display::change_text(bool dragging, string_convert convert, double value, double scale, double offset,
                                      bool& missing_logged, int32_t tag) {
    if (!dragging) return "--";
    if (!convert) {
        if (!missing_logged) {
            missing_logged = true;
            platform::gui::log_message("draw_offscreen_multi_edit: stringConvert2 != NULL failed (tag " +
                                       std::to_string(tag) + "): \"--\" shown");
        }
        return "--";
    }
    char buffer[Controls::formatter_buffer_size] = {};
    convert(buffer, "", value, scale, offset);
    buffer[Controls::formatter_buffer_size - 1] = '\0';
    return buffer;
}

void zone_display::draw_change(CDrawContext* context, const CRect& size, const CPoint& text_offset,
                               const std::string& font, int32_t font_size, const CColor& colour, int32_t align,
                               const std::string& text) {
    CRect area = size;
    area.offset(text_offset.x, text_offset.y);
    context->setFont(font, font_size);
    context->setFontColor(colour);
    context->drawString(text, area, false, platform::gui::CHoriTxtAlign(align));
}

namespace {
// A drag distance of 0 or less counts as one pixel.
CCoord per_step(int32_t pixels) { return std::max<CCoord>(pixels, 1); }
} // namespace

// ---- zone_param_display -------------------------------------------------------------------------

zone_param_display::zone_param_display(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* bitmap0,
    double display_scale, double display_offset, double value_scale, double value_offset, double drag_step,
    CBitmap* selection_bitmap, uint32_t style_word, int32_t pixels_per_step, int32_t fine_pixels_per_step,
    const std::string& font_name, const CColor& font_color, const CColor& back_color,
    const CColor& highlight_back_color, const CPoint& text_offset, int32_t font_size, int32_t alignment,
    string_convert convert, bool is_enabled, const CPoint& background_offset, const CPoint& bitmap0_offset,
    const CPoint& selection_offset, const CColor& active_font_color, CBitmap* alt_bitmap, const CPoint& alt_offset,
    CBitmap* disabled_bitmap, const CPoint& disabled_offset, const std::string& text, int32_t max_length,
    const CColor& extra_color, int32_t font_style, int32_t font_style2, int32_t message_id, void* owner,
    double scale_of_change, double offset_of_change, double scale_of_step, double offset_of_step,
    string_convert convert2)
    : zone_multi_edit(size, listener, tag, background, bitmap0, display_scale, display_offset, value_scale,
                      value_offset, drag_step, selection_bitmap, style_word, pixels_per_step, fine_pixels_per_step,
                      font_name, font_color, back_color, highlight_back_color, text_offset, font_size, alignment,
                      convert, is_enabled, background_offset, bitmap0_offset, selection_offset, active_font_color,
                      alt_bitmap, alt_offset, disabled_bitmap, disabled_offset, text, max_length, extra_color,
                      font_style, font_style2, message_id, owner),
      change_scale(scale_of_change),
      change_offset(offset_of_change),
      step_scale(scale_of_step),
      step_offset(offset_of_step) {
    stringConvert2 = convert2;
}

void zone_param_display::draw_mode_background(CDrawContext* context) {
    CBitmap* bitmap = highlight && get_bitmap(0) ? get_bitmap(0) : background_;
    if (bitmap) {
        bitmap->draw(context, size_, bitmap_offsets[0]);
    } else {
        context->setFillColor(highlight ? highlight_back_color : back_color);
        context->fillRect(size_);
    }
}

void zone_param_display::draw_offscreen_multi_edit(CDrawContext* context) {
    draw_mode_background(context);
    if (!enabled) return;
    zone_display::draw_change(context, size_, bitmap_offsets[1], font_name, font_size, font_color, alignment,
                              multi_edit_text(change_scale, change_offset));
}

void zone_param_display::draw(CDrawContext* context) {
    if (!isVisible()) return;
    draw_by_mode(context, [&] { draw_offscreen_multi_edit(context); }, [&] { draw_mode_background(context); });
}

CMouseEventResult zone_param_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    switch (current_mode()) {
    case zone_display::mode_single:
        send(zone_display::message_press);
        return CVSTParamDisplayDeluxe::onMouseDown(where, buttons);
    case zone_display::mode_multi: return multi_edit_press(where, buttons, true);
    default: return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
}

CMouseEventResult zone_param_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!multi_drag_) {
        if (current_mode() == zone_display::mode_single) return CVSTParamDisplayDeluxe::onMouseMoved(where, buttons);
        return kMouseEventHandled;
    }
    if ((buttons & kLButton) == 0 || where.y == last_point.y) return kMouseEventHandled;
    const CCoord t = last_point.y - where.y;  // positive upwards
    const bool fine = (buttons & kShift) != 0;
    const CCoord pixels = per_step(fine ? fine_pixels_per_step : pixels_per_step);
    if (std::llabs(t) < pixels) return kMouseEventHandled;
    last_point = where;
    // No acceleration and no grid: the listener applies the distance from 0.5 to every zone.
    const double steps = fine ? double(t / pixels) : drag_step * double(t / pixels);
    multi_edit_step(steps, step_scale, step_offset);
    return kMouseEventHandled;
}

void zone_param_display::end_multi_drag() {
    endEdit();
    end_tracking();
    multi_drag_ = false;
    dragging = false;
}

CMouseEventResult zone_param_display::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (!multi_drag_) {
        if (current_mode() == zone_display::mode_single) return CVSTParamDisplayDeluxe::onMouseUp(where, buttons);
        return kMouseEventHandled;
    }
    end_multi_drag();
    if (text_mode == 0) send(zone_display::message_done);
    setDirty(true);
    return kMouseEventHandled;
}

void zone_param_display::gesture_cancelled() {
    if (multi_drag_)
        end_multi_drag();
    else
        CVSTParamDisplayDeluxe::gesture_cancelled();
}

int32_t zone_param_display::onArrowKey(VstKeyCode& key) {
    return current_mode() == zone_display::mode_single ? CVSTParamDisplayDeluxe::onArrowKey(key) : -1;
}

// ---- zone_options_param_display -----------------------------------------------------------------

zone_options_param_display::zone_options_param_display(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* pressed_bitmap,
    const CPoint& back_offset, uint32_t style_word, const CColor& back_colour, const CColor& pressed_back_colour,
    const std::string& font, const CColor& text_col, const CPoint& text_offset, int32_t size_of_font,
    int32_t align, platform::option_menu::menu* shared_menu, const std::string& initial_text, bool stepping,
    int32_t pixels_per_step, const CPoint& base_offset, const CPoint& pressed_offset, const CColor& pressed_text,
    const CPoint& disabled, const CPoint& popup_at, const CRect& rect_of_text, float scale_of_change,
    float offset_of_change, float scale_of_step, float offset_of_step, string_convert convert2)
    : zone_multi_edit(size, listener, tag, background, pressed_bitmap, back_offset, style_word, back_colour,
                      pressed_back_colour, font, text_col, text_offset, size_of_font, align, shared_menu,
                      initial_text, stepping, pixels_per_step, base_offset, pressed_offset, pressed_text, disabled,
                      popup_at, rect_of_text),
      change_scale(scale_of_change),
      change_offset(offset_of_change),
      step_scale(scale_of_step),
      step_offset(offset_of_step) {
    stringConvert2 = convert2;
}

void zone_options_param_display::draw_mode_background(CDrawContext* context) {
    CBitmap* bitmap = highlight && get_bitmap(0) ? get_bitmap(0) : background_;
    if (bitmap) {
        bitmap->draw(context, size_, bitmap_offsets[0]);
    } else {
        context->setFillColor(CColor{0, 0, 0, 255});
        context->fillRect(size_);
    }
}

void zone_options_param_display::draw_offscreen_multi_edit(CDrawContext* context) {
    draw_mode_background(context);
    zone_display::draw_change(context, size_, bitmap_offsets[1], font_name, font_size, text_colour, text_align,
                              multi_edit_text(double(change_scale), double(change_offset)));
}

void zone_options_param_display::draw(CDrawContext* context) {
    draw_by_mode(context, [&] { draw_offscreen_multi_edit(context); }, [&] { draw_mode_background(context); });
}

CMouseEventResult zone_options_param_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    switch (current_mode()) {
    case zone_display::mode_single:
        send(zone_display::message_press);
        return vst_option_menu::onMouseDown(where, buttons);
    case zone_display::mode_multi: moved = false; return multi_edit_press(where, buttons, false);
    default: return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
}

CMouseEventResult zone_options_param_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!multi_drag_) {
        if (current_mode() == zone_display::mode_single) return vst_option_menu::onMouseMoved(where, buttons);
        return kMouseEventHandled;
    }
    if ((buttons & kLButton) == 0 || where.y == last_point.y) return kMouseEventHandled;
    const CCoord t = last_point.y - where.y;
    const CCoord pixels = per_step(step_pixels);
    if (std::llabs(t) < pixels) return kMouseEventHandled;
    last_point = where;
    moved = true;
    multi_edit_step(double(t / pixels), double(step_scale), double(step_offset));
    return kMouseEventHandled;
}

CMouseEventResult zone_options_param_display::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (!multi_drag_) {
        if (current_mode() == zone_display::mode_single) return vst_option_menu::onMouseUp(where, buttons);
        return kMouseEventHandled;
    }
    dragging = false;
    multi_drag_ = false;
    send(zone_display::message_done);
    setDirty(true);
    endEdit();
    end_tracking();
    return kMouseEventHandled;
}

void zone_options_param_display::gesture_cancelled() {
    if (!multi_drag_) {
        vst_option_menu::gesture_cancelled();
        return;
    }
    multi_drag_ = false;
    dragging = false;
    end_tracking();
    endEdit();
}

void zone_options_param_display::update(CDrawContext* context) {
    const bool popup_waiting = popup_pending || click_pending;
    const bool single = current_mode() == zone_display::mode_single;
    // The pop-up's item action may take this control out of its container.
    platform::gui::held_views self;
    self.add(this);
    vst_option_menu::update(context);
    // Only the deferred pop-up clears both flags in an update.
    if (single && popup_waiting && !popup_pending && !click_pending) send(zone_display::message_done);
}

} // namespace VST::quendel
