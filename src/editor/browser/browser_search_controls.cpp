#include "editor/browser/browser_search_controls.h"

namespace quendel {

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
