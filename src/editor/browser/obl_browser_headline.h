#pragma once
// The headline of one kind's browser list: a sort click re-sorts that kind's browser
// information, which rebuilds its rows; everything else is the headline's own.
#include "controls/browser_headline.h"

namespace quendel {

template <class Info>
class obl_browser_headline : public VST::Controls::browser_headline {
public:
    // The headline's arguments, the column set and the horizontal scroll model being the
    // information's.
    obl_browser_headline(const VST::Controls::CRect& size, VST::Controls::CControlListener* listener, int32_t tag,
                         Info& browser_info, VST::Controls::CBitmap* background,
                         VST::Controls::CBitmap* headline_bitmap, const VST::Controls::CPoint& background_offset,
                         const VST::Controls::CPoint& piece_origin, uint32_t style, int32_t cap_width,
                         const VST::Controls::CPoint& arrow_origin, int32_t arrow_width, const std::string& font_name,
                         int32_t font_size, const VST::Controls::CColor& title_colour,
                         const VST::Controls::CColor& sorted_title_colour,
                         const VST::Controls::CColor& drop_marker_colour,
                         const VST::Controls::CPoint& separator_origin, void* menu_owner)
        : browser_headline(size, listener, tag, browser_info.display_config, background, headline_bitmap,
                           background_offset, piece_origin, style, cap_width, arrow_origin, arrow_width, font_name,
                           font_size, title_colour, sorted_title_colour, drop_marker_colour, separator_origin,
                           menu_owner, browser_info.horizontal_scroll),
          info(browser_info) {}

    void sort_changed(int32_t id, bool descending) override { info.set_sort_order(id, descending); }

    Info& info; // not owned
};

} // namespace quendel
