#include "editor/browser/browser_search_controls.h"

#include <algorithm>
#include <cstdio>

#include "editor/browser/global_obl_browser_info.h"

namespace quendel {

// ---- the filters' caption -----------------------------------------------------------------------

namespace {

const char* filter_date_text(int32_t days) {
    switch (days) {
    case 7: return "last week";
    case 30: return "last month";
    case 90: return "last 3 months";
    case 360: return "last year";
    default: return nullptr;
    }
}

const char* filter_file_type_text(int32_t type) {
    switch (type) {
    case 1: return " wav";
    case 2: return " aif";
    case 3: return " ogg";
    default: return nullptr;
    }
}

// Appends to a fixed buffer; a full buffer keeps what fits. Only integers are written, so no
// locale reaches the text.
class filter_text {
public:
    void add(const char* text) {
        const int wrote = std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%s", text);
        advance(wrote);
    }
    void add_number(int32_t number, const char* after) {
        const int wrote = std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d%s", int(number), after);
        advance(wrote);
    }
    // Hertz below 1000, else kHz with the remainder's digits up to the last that is not 0.
    void add_rate(int32_t hz) {
        if (hz < 1000) {
            add_number(hz, " Hz");
            return;
        }
        int32_t rest = hz % 1000;
        int32_t digits = 3;
        while (rest != 0 && rest % 10 == 0) {
            rest /= 10;
            --digits;
        }
        const int wrote = rest == 0 ? std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d kHz", int(hz / 1000))
                                    : std::snprintf(buffer_ + used_, sizeof buffer_ - used_, "%d.%0*d kHz",
                                                    int(hz / 1000), int(digits), int(rest));
        advance(wrote);
    }
    std::string text() const { return std::string(buffer_, used_); }

private:
    void advance(int wrote) {
        if (wrote <= 0) return;
        used_ = std::min(sizeof buffer_ - 1, used_ + std::size_t(wrote));
    }

    char buffer_[80] = {};
    std::size_t used_ = 0;
};

} // namespace

std::string filter_caption(const browser_filter_values& f) {
    const char* date = filter_date_text(f.date_days);
    const char* file_type = filter_file_type_text(f.file_type);
    const bool audio = f.sample_rate > 0 || f.bits > 0 || f.channels > 0 || file_type;
    if (!audio) return date ? date : "all files";
    if (date) return "multiple filter";
    filter_text text;
    if (f.channels > 0) text.add_number(f.channels, " ch. ");
    if (f.bits > 0) text.add_number(f.bits, " b. ");
    if (f.sample_rate > 0) text.add_rate(f.sample_rate);
    if (file_type) text.add(file_type);
    return text.text();
}

// ---- menus --------------------------------------------------------------------------------------

browser_display_filter::browser_display_filter(void* owner, global_obl_browser_info* info)
    : menu_ex<std::pair<int, int>>(owner), browser_info(info) {}

browser_recent_searchs::browser_recent_searchs(void* owner, global_obl_browser_info* info)
    : menu_ex<std::pair<int, std::string>>(owner), browser_info(info) {}

// ---- filter_options_display ---------------------------------------------------------------------

filter_options_display::filter_options_display(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* pressed_bitmap,
    const CPoint& back_offset, uint32_t style_word, const CColor& back, const CColor& pressed_back,
    const std::string& font, const CColor& text, const CPoint& text_offset, int32_t size_of_font, int32_t align,
    platform::option_menu::menu* filter_menu, const std::string& initial_text, bool stepping, int32_t pixels,
    const CPoint& base_offset, const CPoint& pressed_offset, const CColor& pressed_text, const CPoint& disabled_offset,
    const CPoint& popup_offset, const CRect& text_area, global_obl_browser_info* info)
    : vst_option_menu(size, listener, tag, background, pressed_bitmap, back_offset, style_word, back, pressed_back,
                      font, text, text_offset, size_of_font, align, filter_menu, initial_text, stepping, pixels,
                      base_offset, pressed_offset, pressed_text, disabled_offset, popup_offset, text_area),
      browser_info(info) {}

browser_filter_values filter_options_display::current_filters() const {
    browser_filter_values f;
    if (!browser_info) return f;
    f.date_days = browser_info->get_date_filter();
    f.sample_rate = browser_info->get_samplerate_filter();
    f.bits = browser_info->get_bits_filter();
    f.channels = browser_info->get_channels_filter();
    f.file_type = browser_info->get_file_type_filter();
    return f;
}

void filter_options_display::draw(CDrawContext* context) {
    setDirty(false);
    draw_background(context);
    // Style bit 12 keeps the base's item text away; the caption is this control's own.
    context->setFontColor(popup_active ? pressed_text_colour : text_colour);
    context->setFont(font_name, font_size);
    draw_fitted_text(context, filter_caption(current_filters()), text_area(), false, text_align);
}

// ---- browser_search_text ------------------------------------------------------------------------

browser_search_text::browser_search_text(
    const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag, CBitmap* background,
    const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
    const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset, const CColor& text_color,
    const CColor& selected_text_color, const CColor& background_color, const CColor& selection_color,
    const CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, global_obl_browser_info* info)
    : text_edit(size, nullptr, tag, background, background_offset, value_scale, value_offset, bitmap0,
                bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color, background_color,
                selection_color, extra_color, style_word, is_enabled, initial_text, maximum_length, font,
                size_of_font, text_offset, align, style_of_font, second_font_style, alternative_bitmap,
                alternative_offset, message, owner_pointer, hint),
      browser_info(info),
      outer_listener(listener) {
    // Set here rather than in the base's arguments: the listener part is only whole once both
    // bases are built.
    setListener(this);
}

void browser_search_text::valueChanged(CDrawContext* context, CControl* control) {
    if (outer_listener) outer_listener->valueChanged(context, control);
}

int32_t browser_search_text::controlModifierClicked(CDrawContext* context, CControl* control, int32_t button) {
    return outer_listener ? outer_listener->controlModifierClicked(context, control, button) : 0;
}

void browser_search_text::controlBeginEdit(CDrawContext* context, CControl* control) {
    if (outer_listener) outer_listener->controlBeginEdit(context, control);
}

void browser_search_text::controlEndEdit(CDrawContext* context, CControl* control) {
    if (outer_listener) outer_listener->controlEndEdit(context, control);
}

int32_t browser_search_text::message(int32_t id, void* data) {
    return outer_listener ? outer_listener->message(id, data) : 0;
}

} // namespace quendel
