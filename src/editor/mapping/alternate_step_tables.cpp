#include "editor/mapping/alternate_step_tables.h"

#include "controls/control_bounds.h"

namespace VST::quendel {

namespace bounds = Controls::bounds;

step_edit::step_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* row_bitmap,
                     CBitmap* highlight_bitmap, const CPoint& row_offset, const CPoint& highlight_offset,
                     uint32_t style_word, int32_t table_index, platform::option_menu::menu* menu, int32_t height,
                     const std::string& font, int32_t size_of_font, const Controls::CColor& off,
                     const Controls::CColor& on)
    : CVSTControl(size, listener, tag, row_bitmap,
                  {.bitmaps = {nullptr, highlight_bitmap},
                   .bitmap_offsets = {bounds::offset(row_offset), bounds::offset(highlight_offset)},
                   .style = style_word}),
      index(table_index),
      section_select(menu),
      row_height(bounds::size(height)),
      font_name(font),
      font_size(bounds::font_size(size_of_font)),
      off_colour(off),
      on_colour(on) {}

alternate_position::alternate_position(const CRect& size, CBitmap* bitmap, const CPoint& background_offset,
                                       const CPoint& marker, uint32_t style_word, int32_t width, int32_t height,
                                       int32_t table_index)
    : CVSTControl(size, nullptr, 0, bitmap,
                  {.bitmap_offsets = {bounds::offset(background_offset)}, .style = style_word}),
      column_width(bounds::size(width)),
      row_height(bounds::size(height)),
      index(table_index),
      marker_offset(bounds::offset(marker)) {}

} // namespace VST::quendel
