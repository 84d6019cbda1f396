#include "controls/param_display_deluxe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "controls/clip_scope.h"
#include "controls/control_bounds.h"
#include "gui/frame.h"
#include "gui/gui_log.h"

namespace VST::Controls {

using platform::gui::kCommand;
using platform::gui::kDoubleClick;
using platform::gui::kLButton;
using platform::gui::kLeftText;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kRButton;
using platform::gui::kShift;

// ---- typed numbers ----------------------------------------------------------------------------

std::optional<double> read_typed_number(std::string_view text) {
    size_t i = 0;
    const auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t start = i;
    size_t digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;  // "inf", "nan" and words are no numbers
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
        if (digit(j)) {
            while (digit(j)) ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = negative_exponent ? 0.0 : std::numeric_limits<double>::max();
    return negative ? -value : value;
}

// ---- the display ------------------------------------------------------------------------------

CVSTParamDisplayDeluxe::CVSTParamDisplayDeluxe(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* bitmap0,
    double scale_of_display, double offset_of_display, double value_scale, double value_offset, double step,
    CBitmap* selection_bitmap, uint32_t style_word, int32_t pixels, int32_t fine_pixels, const std::string& font,
    const CColor& font_colour, const CColor& back_colour, const CColor& highlight_back_colour,
    const CPoint& text_offset, int32_t size_of_font, int32_t align, string_convert convert, bool is_enabled,
    const CPoint& background_offset, const CPoint& bitmap0_offset, const CPoint& selection_offset,
    const CColor& active_font_colour, CBitmap* alt_bitmap, const CPoint& alt_offset, CBitmap* bitmap_when_disabled,
    const CPoint& offset_when_disabled, const std::string& initial_text, int32_t max_length,
    const CColor& extra_colour, int32_t font_style, int32_t font_style2, int32_t message, void* owner_pointer)
    : text_edit(size, listener, tag, background, background_offset, value_scale, value_offset, bitmap0, bitmap0_offset,
                selection_bitmap, selection_offset, font_colour, active_font_colour, back_colour,
                highlight_back_colour, extra_colour, style_word, is_enabled, initial_text, max_length, font,
                size_of_font, text_offset, align, font_style, font_style2, alt_bitmap, alt_offset, message,
                owner_pointer, std::string()),
      alignment(align),
      font_name(font),
      back_color(back_colour),
      highlight_back_color(highlight_back_colour),
      font_color(font_colour),
      active_font_color(active_font_colour),
      display_scale(scale_of_display),
      display_offset(offset_of_display),
      font_size(bounds::font_size(size_of_font)),
      drag_step(step),
      pixels_per_step(bounds::pixels(pixels)),
      fine_pixels_per_step(bounds::pixels(fine_pixels)),
      disabled_bitmap(bitmap_when_disabled),
      disabled_offset(bounds::offset(offset_when_disabled)),
      stringConvert(convert) {
    if (disabled_bitmap) disabled_bitmap->remember();
    if (style & style::no_text_at_all) setDirty(false);
}

CVSTParamDisplayDeluxe::~CVSTParamDisplayDeluxe() {
    if (disabled_bitmap) std::exchange(disabled_bitmap, nullptr)->forget();
}

// ---- setters ----------------------------------------------------------------------------------

void CVSTParamDisplayDeluxe::setFontName(const std::string& name) {
    font_name = name;
    setDirty(true);
}

void CVSTParamDisplayDeluxe::setFontSize(int32_t size) {
    size = bounds::font_size(size);
    if (size == font_size) return;
    setDirty(true);
    font_size = size;
}

namespace {
void set_colour(CColor& slot, const CColor& colour, CVSTControl& control) {
    if (slot == colour) return;
    slot = colour;
    control.setDirty(true);
}
} // namespace

void CVSTParamDisplayDeluxe::setFontColor(const CColor& colour) { set_colour(font_color, colour, *this); }
void CVSTParamDisplayDeluxe::setBackColor(const CColor& colour) { set_colour(back_color, colour, *this); }
void CVSTParamDisplayDeluxe::setHighlightBackColor(const CColor& colour) {
    set_colour(highlight_back_color, colour, *this);
}
void CVSTParamDisplayDeluxe::setActiveFontColor(const CColor& colour) { set_colour(active_font_color, colour, *this); }

void CVSTParamDisplayDeluxe::setHoriAlign(int32_t align) {
    if (align == alignment) return;
    setDirty(true);
    alignment = align;
}

void CVSTParamDisplayDeluxe::setStringConvert(string_convert convert) { stringConvert = convert; }

// ---- drawing ----------------------------------------------------------------------------------

std::string CVSTParamDisplayDeluxe::converted_text() const {
    if (!stringConvert) return {};
    char buffer[formatter_buffer_size] = {};
    stringConvert(buffer, convert_text, double(getValue()), display_scale, display_offset);
    buffer[formatter_buffer_size - 1] = '\0';
    return buffer;
}

void CVSTParamDisplayDeluxe::draw(CDrawContext* context) {
    if (!isVisible()) return;
    if (text_mode == 1) {
        draw_text(context);
        setDirty(false);
        return;
    }
    if (!stringConvert) {
        // A programming error, but not one to stop a host's drawing for.
        if (!converter_missing_logged_) {
            converter_missing_logged_ = true;
            platform::gui::log_message("CVSTParamDisplayDeluxe::draw: stringConvert != NULL failed (tag " +
                                       std::to_string(getTag()) + "): background only");
        }
        if (context) {
            clip_scope clip(context, size_);
            draw_background(context, double(getValue()));
        }
        setDirty(false);
        return;
    }
    draw_string(context, converted_text());
}

void CVSTParamDisplayDeluxe::draw_background(CDrawContext* context, double value) {
    if ((style & style::disabled_look) != 0 && (!enabled || value == -2.0)) {
        if (disabled_bitmap) disabled_bitmap->draw(context, size_, disabled_offset);
        return;
    }
    CBitmap* bitmap = background_;
    CPoint offset = bitmap_offsets[0];
    if (popup_active && get_bitmap(3)) {
        bitmap = get_bitmap(3);
        offset = bitmap_offsets[3];
    } else if (highlight && get_bitmap(0)) {
        bitmap = get_bitmap(0);
        offset = bitmap_offsets[2];
    }
    if (bitmap) {
        bitmap->draw(context, size_, offset);
    } else {
        context->setFillColor(highlight ? highlight_back_color : back_color);
        context->fillRect(size_);
    }
}

void CVSTParamDisplayDeluxe::draw_string(CDrawContext* context, std::string_view shown) {
    if (!context) {
        setDirty(false);
        return;
    }
    clip_scope clip(context, size_);
    const double value = double(getValue());
    draw_background(context, value);
    const bool plain_values = (style & display_style::special_values_plain) != 0;
    if ((style & (style::no_text_at_all | style::no_text)) == 0 && enabled && (plain_values || value != -2.0)) {
        context->setFont(font_name, font_size, 0);
        context->setFontColor(popup_active ? active_font_color : font_color);
        const CPoint& text_offset = bitmap_offsets[1];
        // The rectangle the text takes, placed with the alignment and the text offset.
        const auto area = [&](std::string_view s) {
            const CCoord width = context->getStringWidth(s);
            const CCoord left = size_.left + text_offset.x + alignment_offset(getWidth(), width, alignment);
            return CRect(left, size_.top + text_offset.y, left + width, size_.bottom + text_offset.y);
        };
        const auto fits = [&](const CRect& r) { return r.left >= size_.left && r.right <= size_.right; };
        std::string text_shown = !plain_values && value == -1.0 ? std::string("--") : std::string(shown);
        if (!text_shown.empty() && !fits(area(text_shown))) {
            // Cut from the end, whole characters only, until what is left and "..." fits.
            const std::vector<size_t> starts = utf8_character_starts(shown);
            size_t keep = starts.size() - 1;
            for (;; --keep) {
                if (keep == 0) {
                    text_shown.clear();
                    break;
                }
                text_shown = std::string(shown.substr(0, starts[keep])) + "...";
                if (fits(area(text_shown))) break;
            }
        }
        if (!text_shown.empty()) context->drawString(text_shown, area(text_shown), !transparent_bitmaps, kLeftText);
    }
    setDirty(false);
}

// ---- mouse ------------------------------------------------------------------------------------

void CVSTParamDisplayDeluxe::report_change() {
    if (listener_) listener_->valueChanged(nullptr, this);
}

CMouseEventResult CVSTParamDisplayDeluxe::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (!isVisible()) return kMouseEventNotHandled;
    if ((style & display_style::special_values_plain) == 0 && getValue() == -2.0f) {
        if (frame_) frame_->setFocusView(nullptr);
        return kMouseEventNotHandled;
    }
    if (style & style::no_mouse) return kMouseEventNotHandled;
    if (editing) return text_edit::onMouseDown(where, buttons);
    if ((buttons & kCommand) != 0 && (style & style::no_default_click) == 0) {
        if (getValue() != getDefaultValue()) {
            setValue(getDefaultValue());
            report_change();
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kDoubleClick) != 0 || isDoubleClick()) {
        const std::string shown = converted_text();
        text = shown;
        saved_text = shown;
        modified = false;
        setDirty(true);
        start_editing();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    popup_active = true;
    begin_tracking();
    beginEdit();
    setDirty(true);
    last_point = where;
    last_buttons = buttons;
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CVSTParamDisplayDeluxe::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (editing || !dragging() || (buttons & kLButton) == 0) return kMouseEventHandled;
    // Shift pressed or let go: the drag starts over from here in the other step size.
    if (((buttons ^ last_buttons) & kShift) != 0) last_point = where;
    // Kept on every move, also one that changes nothing, so that a shift change restarts once.
    last_buttons = buttons;
    if (where.y == last_point.y) return kMouseEventHandled;
    if ((style & display_style::special_values_plain) == 0 && getValue() == -1.0f) {
        setValue(getDefaultValue());
        report_change();
        return kMouseEventHandled;
    }
    const CCoord t = last_point.y - where.y;  // positive upwards
    const bool inverted = (style & style::reverse_drag) != 0;
    if (buttons & kShift) {
        const CCoord fine = std::max<CCoord>(fine_pixels_per_step, 1);
        if (std::abs(t) < fine) return kMouseEventHandled;
        last_point = where;
        const CCoord n = t / fine;
        step_value(double(inverted ? -n : n));
    } else {
        const CCoord coarse = std::max<CCoord>(pixels_per_step, 1);
        if (std::abs(t) < coarse) return kMouseEventHandled;
        CCoord n = t / coarse;
        // Fast movements cover ground: 9 steps and more count triple less 9, 5 to 8 double less 5.
        const CCoord magnitude = std::abs(n);
        const CCoord accelerated = magnitude >= 9 ? 3 * magnitude - 9 : magnitude >= 5 ? 2 * magnitude - 5 : magnitude;
        n = n < 0 ? -accelerated : accelerated;
        last_point = where;
        int32_t steps = clamp_to_int(std::trunc(double(n) * drag_step));
        if (inverted) steps = steps == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -steps;
        step_value_on_grid(steps, clamp_to_int(std::trunc(drag_step + 0.5)));
    }
    report_change();
    return kMouseEventHandled;
}

CMouseEventResult CVSTParamDisplayDeluxe::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (editing) return text_edit::onMouseUp(where, buttons);
    // Only a drag began an edit; a click in text mode has none to end.
    if (!dragging()) return kMouseEventHandled;
    endEdit();
    end_tracking();
    popup_active = false;
    setDirty(true);
    return kMouseEventHandled;
}

void CVSTParamDisplayDeluxe::gesture_cancelled() {
    const bool was_dragging = dragging();
    popup_active = false;
    text_edit::gesture_cancelled();
    if (was_dragging) endEdit();
}

bool CVSTParamDisplayDeluxe::hitTest(const CPoint& where, int32_t buttons) {
    return isVisible() && text_edit::hitTest(where, buttons);
}

int32_t CVSTParamDisplayDeluxe::onKeyDown(VstKeyCode& key) { return isVisible() ? text_edit::onKeyDown(key) : -1; }
int32_t CVSTParamDisplayDeluxe::onKeyUp(VstKeyCode& key) { return isVisible() ? text_edit::onKeyUp(key) : -1; }
int32_t CVSTParamDisplayDeluxe::onArrowKey(VstKeyCode&) { return -1; }

// ---- typing -----------------------------------------------------------------------------------

void CVSTParamDisplayDeluxe::takeFocus() {
    if (!isVisible()) return;
    text_mode = 1;
    text_edit::takeFocus();
}

namespace {

// A text as the display's own texts are compared: without surrounding blanks, in any case.
std::string folded_text(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace

double CVSTParamDisplayDeluxe::typed_value(std::string_view typed) const {
    if (const std::optional<double> number = read_typed_number(typed))
        return (*number - display_offset) / display_scale;
    // A word the display itself shows ("off", "inf", "< C >") stands for where it shows it:
    // at either end, at the default, or where the shown value is 0. Any other word is the
    // bottom, never the shown value 0, which on a level display is its loudest.
    const double low = double(getMin());
    const double high = double(getMax());
    if (stringConvert) {
        const std::string wanted = folded_text(typed);
        const double zero = std::clamp(-display_offset / display_scale, low, high);
        for (const double at : {low, high, double(getDefaultValue()), zero}) {
            if (!std::isfinite(at)) continue;
            char buffer[formatter_buffer_size] = {};
            stringConvert(buffer, convert_text, at, display_scale, display_offset);
            buffer[formatter_buffer_size - 1] = '\0';
            if (!wanted.empty() && folded_text(buffer) == wanted) return at;
        }
    }
    return std::clamp(0.0, low, high);
}

void CVSTParamDisplayDeluxe::looseFocus() {
    if (!isVisible() || !editing) return;
    text_mode = 0;
    // A display scale of 0 maps no typed number onto the value: it stays.
    if (modified && !text.empty() && display_scale != 0.0) {
        const double v = typed_value(text);
        if (!std::isnan(v)) {
            setValue(float(std::clamp(v, double(getMin()), double(getMax()))));
            step_value(0);
        }
    }
    text_edit::looseFocus();
}

// ---- with a menu ------------------------------------------------------------------------------

param_display_deluxe_ex::param_display_deluxe_ex(
    const CRect& size, CControlListener* listener, int32_t tag, platform::option_menu::menu* shared_menu,
    const CPoint& offset_of_menu, CBitmap* background, CBitmap* bitmap0, double display_scale, double display_offset,
    double value_scale, double value_offset, double drag_step, CBitmap* selection_bitmap, uint32_t style,
    int32_t pixels_per_step, int32_t fine_pixels_per_step, const std::string& font_name, const CColor& font_color,
    const CColor& back_color, const CColor& highlight_back_color, const CPoint& text_offset, int32_t font_size,
    int32_t alignment, string_convert convert, bool enabled, const CPoint& background_offset,
    const CPoint& bitmap0_offset, const CPoint& selection_offset, const CColor& active_font_color,
    CBitmap* alt_bitmap, const CPoint& alt_offset, CBitmap* disabled_bitmap, const CPoint& disabled_offset,
    const std::string& text, int32_t max_length, const CColor& extra_color, int32_t font_style,
    int32_t font_style2, int32_t message_id, void* owner)
    : CVSTParamDisplayDeluxe(size, listener, tag, background, bitmap0, display_scale, display_offset, value_scale,
                             value_offset, drag_step, selection_bitmap, style, pixels_per_step,
                             fine_pixels_per_step, font_name, font_color, back_color, highlight_back_color,
                             text_offset, font_size, alignment, convert, enabled, background_offset,
                             bitmap0_offset, selection_offset, active_font_color, alt_bitmap, alt_offset,
                             disabled_bitmap, disabled_offset, text, max_length, extra_color, font_style,
                             font_style2, message_id, owner),
      menu(shared_menu),
      menu_offset(offset_of_menu) {}

CMouseEventResult param_display_deluxe_ex::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if ((buttons & kRButton) == 0 || (style & style::no_context_menu) != 0 || !menu)
        return CVSTParamDisplayDeluxe::onMouseDown(where, buttons);
    // A menu action may take the display out of its panel: hold both across the pop-up.
    platform::gui::held_views self;
    self.add(this);
    memory::intrusive_ptr<platform::option_menu::menu> held(menu);
    popup_active = true;
    begin_tracking();
    const CPoint origin = getFrameOrigin();
    const CPoint point(origin.x + size_.left + menu_offset.x, origin.y + size_.bottom + menu_offset.y);
    if (frame_ && frame_->hasNativeView())
        held->popup(frame_, point);
    else
        held->popup_unavailable(frame_, point);
    if (frame_) frame_->doIdleStuff();
    end_tracking();
    popup_active = false;
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::Controls
