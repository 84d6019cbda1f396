#pragma once
// The controls above the browser lists that serve whichever browser is current: the search
// field, the menu of search scopes and recent searches, and the filter display with its menu.
// They keep no browser state of their own: what they show is read from the global browser
// information when they draw or open, and every choice goes to it at once. The menus are built
// anew at each opening from copies, so a list changed meanwhile is never read half-changed.
// GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"
#include "controls/option_menu_control.h"
#include "controls/quendel_names.h"
#include "controls/text_edit.h"

namespace quendel {

class global_obl_browser_info;

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CControl;
using VST::Controls::CControlListener;
using VST::Controls::CDrawContext;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// The date and audio filters: each item a (category, value) pair.
class browser_display_filter : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    enum category : int { date = 0, sample_rate = 1, bits = 2, channels = 3, file_type = 4, reset = -2, rule = -10 };

    browser_display_filter(void* owner, global_obl_browser_info* browser_info);

    // The dates always, the audio-file browser's categories only there, "reset all"; one
    // check per category on the item of its current value.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    global_obl_browser_info* browser_info;
};

// Search scopes and recent searches: each item a (code, text) pair.
class browser_recent_searchs : public platform::option_menu::menu_ex<std::pair<int, std::string>> {
public:
    // Item codes; 0 and above a column id.
    enum code : int { all_columns = -1, title = -2, recent = -3, clear = -4, rule = -10 };

    browser_recent_searchs(void* owner, global_obl_browser_info* browser_info);

    // "Search in", "  All" and every column of the current set by title, then "Recent
    // Searches" with the current kind's texts and "Clear Recent Searches"; the current search
    // type checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    global_obl_browser_info* browser_info;
};

// What the filter display names: the date filter in days, then the audio-file browser's
// filters (Hz, bits, channels, file type 1 WAV, 2 AIFF, 3 Ogg Vorbis).
struct browser_filter_values {
    int32_t date_days = 0;
    int32_t sample_rate = 0;
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t file_type = 0;
};

// The filter display's text: "all files"; the audio summary ("2 ch. 24 b. 44.1 kHz wav");
// "multiple filter" for a date and an audio filter together; a date alone as "last week",
// "last month", "last 3 months" or "last year", and no text for a day count the menu does
// not offer. A rate, depth or count of 0 or below and a file type other than 1 to 3 are no
// audio filter. Made with C conventions whatever the locale.
std::string filter_caption(const browser_filter_values& filters);

// The option-menu control that shows the active filters and pops up the filter menu.
class filter_options_display : public VST::Controls::vst_option_menu {
public:
    // Every argument of vst_option_menu in its order (the control takes its own reference of
    // the menu), then the browser information.
    filter_options_display(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                           const CColor& back_colour, const CColor& pressed_back_colour, const std::string& font_name,
                           const CColor& text_colour, const CPoint& text_offset, int32_t font_size,
                           int32_t text_align, platform::option_menu::menu* menu, const std::string& initial_text,
                           bool drag_stepping, int32_t step_pixels, const CPoint& base_offset,
                           const CPoint& pressed_offset, const CColor& pressed_text_colour,
                           const CPoint& disabled_offset, const CPoint& popup_offset, const CRect& text_rect,
                           global_obl_browser_info* browser_info);

    // The background, then the caption of the filters as they are now.
    void draw(CDrawContext* context) override;
    // The browser information's filters; none without one.
    browser_filter_values current_filters() const;

    global_obl_browser_info* browser_info;
};

// The search field. It is its own listener: every report of the field reaches the field first,
// which hands it on to the editor's listener. Nothing else points at the field, so it can go
// with the frame at any time.
class browser_search_text : public VST::Controls::text_edit, public VST::Controls::CVSTControlListener {
public:
    // Every argument of text_edit in its order, the listener being the editor's, which the field
    // reports to; then the browser information.
    browser_search_text(const CRect& size, VST::Controls::CVSTControlListener* listener, int32_t tag,
                        CBitmap* background, const CPoint& background_offset, double value_scale,
                        double value_offset, CBitmap* bitmap0, const CPoint& bitmap0_offset,
                        CBitmap* selection_bitmap, const CPoint& selection_offset, const CColor& text_color,
                        const CColor& selected_text_color, const CColor& background_color,
                        const CColor& selection_color, const CColor& extra_color, uint32_t style, bool enabled,
                        const std::string& text, int32_t max_length, const std::string& font_name,
                        int32_t font_size, const CPoint& text_offset, int32_t alignment, int32_t font_style,
                        int32_t font_style2, CBitmap* alt_bitmap, const CPoint& alt_offset, int32_t message_id,
                        void* owner, const std::string& hint_text, global_obl_browser_info* browser_info);

    static constexpr const char* search_hint = "search here...";

    // "search here..." while the search is empty and the field not edited; else the field.
    void draw_text(CDrawContext* context) override;
    // The typing settled or the editing ended: the text is searched and remembered.
    void text_settled() override;

    // The field's own reports: the search set from the text, then handed on as they came.
    void valueChanged(CDrawContext* context, CControl* control) override;
    int32_t controlModifierClicked(CDrawContext* context, CControl* control, int32_t button) override;
    void controlBeginEdit(CDrawContext* context, CControl* control) override;
    void controlEndEdit(CDrawContext* context, CControl* control) override;
    int32_t message(int32_t id, void* data) override;

    global_obl_browser_info* browser_info;
    VST::Controls::CVSTControlListener* outer_listener;  // the editor's
};

} // namespace quendel
