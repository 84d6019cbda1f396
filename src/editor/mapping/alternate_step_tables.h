#pragma once
// The alternate page's two step tables: a step_edit list of rows per table, each row naming
// the section of its step, and beside each list an alternate_position column that marks the
// step playback stands at. Until the layer editing operations take their drawing and mouse
// over, both behave as the control they are built on. GUI thread only.
#include <cstdint>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "controls/quendel_names.h"
#include "controls/vst_control.h"

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class step_edit : public Controls::CVSTControl {
public:
    // The row picture is the background at row_offset, the highlight picture bitmap slot 1 at
    // highlight_offset. The list holds one reference of its section menu (none is allowed).
    step_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* row_bitmap,
              CBitmap* highlight_bitmap, const CPoint& row_offset, const CPoint& highlight_offset, uint32_t style,
              int32_t index, platform::option_menu::menu* section_select, int32_t row_height,
              const std::string& font_name, int32_t font_size, const Controls::CColor& off_colour,
              const Controls::CColor& on_colour);

    int32_t index;  // 0 the main table, 1 the counter table
    memory::intrusive_ptr<platform::option_menu::menu> section_select;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's page refresh
    int32_t row_height;
    std::string font_name;
    int32_t font_size;
    Controls::CColor off_colour;  // steps that are off
    Controls::CColor on_colour;   // steps that are on
};

class alternate_position : public Controls::CVSTControl {
public:
    // No listener, tag 0. The column's background is drawn from background_offset, its marker
    // from marker_offset, both in the one bitmap.
    alternate_position(const CRect& size, CBitmap* bitmap, const CPoint& background_offset,
                       const CPoint& marker_offset, uint32_t style, int32_t column_width, int32_t row_height,
                       int32_t index);

    int32_t column_width;
    int32_t row_height;
    int32_t index;  // 0 the main table, 1 the counter table
    // What the column drew last, so that it redraws only when playback moved on.
    int32_t last_table = 0;
    int32_t last_step = 0;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's page refresh
    CPoint marker_offset;
};

} // namespace VST::quendel
