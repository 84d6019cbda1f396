#include "editor/mapping/section_name_field.h"

namespace VST::quendel {

section_text_edit::section_text_edit(
    const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& background_offset,
    double value_scale, double value_offset, CBitmap* bitmap0, const CPoint& bitmap0_offset, CBitmap* selection_bitmap,
    const CPoint& selection_offset, const Controls::CColor& text_color, const Controls::CColor& selected_text_color,
    const Controls::CColor& background_color, const Controls::CColor& selection_color,
    const Controls::CColor& extra_color, uint32_t style_word, bool is_enabled, const std::string& initial_text,
    int32_t maximum_length, const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
    int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap, const CPoint& alternative_offset,
    int32_t message, void* owner_pointer, const std::string& hint, void* zones, sampler_engine* the_engine)
    : text_edit(size, listener, tag, background, background_offset, value_scale, value_offset, bitmap0,
                bitmap0_offset, selection_bitmap, selection_offset, text_color, selected_text_color, background_color,
                selection_color, extra_color, style_word, is_enabled, initial_text, maximum_length, font,
                size_of_font, text_offset, align, style_of_font, second_font_style, alternative_bitmap,
                alternative_offset, message, owner_pointer, hint),
      zone_owner(zones),
      engine(the_engine) {}

} // namespace VST::quendel
