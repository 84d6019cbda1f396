#pragma once
// The row of column titles above a browser list, and the menu that shows or hides its columns.
// A click on a title sorts by it (again: the other direction), a drag at a title's right edge
// resizes the column, a drag of a title onto another moves it there, and the right button opens
// the column menu. The headline changes only the column set and, for a sort click, hands the
// request on through sort_changed; the list below follows the set's change counter. It scrolls
// with the list's horizontal scroll model and redraws when that moves. GUI thread only.
#include <cstdint>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/browser_display_config.h"
#include "controls/option_menu.h"
#include "controls/slider_info.h"
#include "controls/vst_control.h"

namespace VST::Controls {

// Items carry column ids: every column that is not always shown, ordered by title byte-wise,
// checked while shown. Choosing one flips it.
class browser_config_options : public platform::option_menu::menu_ex<int> {
public:
    browser_config_options(void* owner, browser_display_config& columns);
    ~browser_config_options() override;

    void prepare(platform::option_menu::native_view* view, const CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    browser_display_config& columns; // not owned
};

class browser_headline : public CVSTControl {
public:
    // The height of one look of the column pieces: the sorted look lies this far lower.
    static constexpr CCoord piece_height = 15;
    // Pixels between press and position that turn a press on a title into a drag.
    static constexpr CCoord drag_threshold = 6;

    browser_headline(const CRect& size, CControlListener* listener, int32_t tag, browser_display_config& columns,
                     CBitmap* background, CBitmap* headline_bitmap, const CPoint& background_offset,
                     const CPoint& piece_origin, uint32_t style, int32_t cap_width, const CPoint& arrow_origin,
                     int32_t arrow_width, const std::string& font_name, int32_t font_size,
                     const CColor& title_colour, const CColor& sorted_title_colour, const CColor& drop_marker_colour,
                     const CPoint& separator_origin, void* menu_owner, slider_info& horizontal_scroll);
    ~browser_headline() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    // A click asked to sort by the column, in that direction (the set already shows it).
    virtual void sort_changed(int32_t /*id*/, bool /*descending*/) {}
    // After each resize step.
    virtual void width_changed(int32_t /*id*/) {}

    // The column menu at the point (frame coordinates); false when nothing was chosen.
    bool show_options(const CPoint& where);

    browser_display_config& columns; // not owned
    int32_t cap_width;
    CPoint arrow_origin;
    int32_t arrow_width;
    std::string font_name;
    int32_t font_size;
    CColor title_colour;
    CColor sorted_title_colour;
    bool dragging = false;
    bool drop_before = false;
    int32_t drop_target = -1;
    CColor drop_marker_colour;
    CPoint separator_origin;
    memory::intrusive_ptr<browser_config_options> column_menu;
    slider_info& scroll; // not owned
    int32_t seen_scroll_count = 0;

    // The gesture.
    int64_t down_x = 0; // content coordinates
    int32_t pressed_id = -1;
    bool on_edge = false;
    bool pressed_fixed = false;
    CPoint down_point;
    CPoint last_point;
    int32_t previous_target = -1;
    bool moved = false;
    int64_t width_at_down = 0;
    bool pressed = false; // a left press is being tracked

private:
    int64_t content_x(const CPoint& where) const { return where.x - size_.left + scroll.position; }
    void draw_column_background(CDrawContext* context, const CRect& column, bool sorted);
    void draw_piece(CDrawContext* context, const CRect& dest, const CRect& clip, CCoord source_x,
                    CCoord source_y);
    void draw_separator(CDrawContext* context, CCoord x);
    void draw_title(CDrawContext* context, const CRect& column, const browser_column& c);
};

} // namespace VST::Controls
