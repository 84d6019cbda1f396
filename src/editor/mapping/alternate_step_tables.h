#pragma once
// The alternate page's two step tables: a step_edit list of rows per table, each row naming
// the section of its step of the layer's selected alternate, and beside each list an
// alternate_position column that marks the step playback stands at. A click on a row opens the
// list's section menu for that step; with Option it switches the step off or on. GUI thread
// only; the playback counters the columns read are the audio thread's.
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

    static constexpr int32_t step_count = 16;
    static constexpr int32_t event_alternate_page = 0x10012;

    // The layer, into the section menu as well; marks the list for redraw.
    void set_layer(dsp::sampler::layer_audio* shown);
    // The step under a point of the list: rows of row_height from the top, held to 0..15.
    int32_t row_at(CCoord y) const;
    // What a row shows, and whether it is drawn in the second colour (the step is off, or the
    // counter list is switched off); empty and false without a selected alternate.
    std::string row_text(int32_t row) const;
    bool row_in_second_colour(int32_t row) const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    int32_t index;  // 0 the main table, 1 the counter table
    memory::intrusive_ptr<platform::option_menu::menu> section_select;
    dsp::sampler::layer_audio* layer = nullptr;  // set by the editor's page refresh
    int32_t row_height;
    std::string font_name;
    int32_t font_size;
    Controls::CColor off_colour;  // the steps' own text colour, and the row whose menu is open
    Controls::CColor on_colour;   // steps with bit 0 set (not played), and the switched-off counter list
    bool menu_open = false;       // while the section menu of a row is up
};

class alternate_position : public Controls::CVSTControl {
public:
    // No listener, tag 0. The column's background is drawn from background_offset, its marker
    // from marker_offset, both in the one bitmap.
    alternate_position(const CRect& size, CBitmap* bitmap, const CPoint& background_offset,
                       const CPoint& marker_offset, uint32_t style, int32_t column_width, int32_t row_height,
                       int32_t index);

    void set_layer(dsp::sampler::layer_audio* shown);
    // The step the mark stands at: -1 without a selected alternate, while this column's table
    // is not the active one, or while the table has no current step.
    int32_t shown_step() const;
    void draw(CDrawContext* context) override;
    // Dirty also when playback moved on since the last drawing.
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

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
