#pragma once
// Multi-position switches. CVSTHorizontalSwitch draws one frame of a strip per position and
// takes the position from where it is clicked (from the left; style bit 4 from the right, 5
// from the top, 6 from the bottom). CVSTHorizontalSwitchEx highlights the selected segment
// inside one picture, vari_horizontal_switch does so with segments of given widths, and
// switch_2d is a grid of cells. horizontal_switch_ex adds the right-click menu, which opens on
// every right click.
//
// Values are index / (positions - 1); a switch of one position keeps the value 0. Positions are
// held to bounds::max_count, grid sides to bounds::max_grid_side, pixels and offsets to
// bounds::max_pixels (control_bounds.h).
#include <cstdint>
#include <span>
#include <vector>

#include "controls/bitmap_parts.h"
#include "controls/context_menu_form.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTHorizontalSwitch : public CVSTControl {
public:
    // `unread` is kept for the callers that pass it; nothing reads it.
    CVSTHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t unread,
                         int32_t frame_height, int32_t positions, CBitmap* background, CBitmap* alternate,
                         const CPoint& offset, uint32_t style);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    int32_t onArrowKey(VstKeyCode& key) override;

    // The position shown for the value, within 0..positions - 1.
    int32_t position_of(double value) const;
    // index / (positions - 1) within 0..1; 0 for a switch of one position or none.
    double value_of(int64_t index) const;

    int32_t unread;
    int32_t frame_height;
    int32_t positions;

protected:
    // Transparent by the toolkit's flag.
    bitmap_mode mode() const { return getTransparency() ? bitmap_mode::transparent : bitmap_mode::plain; }
    // Three parts of the picture along the axis: before the segment [s, e) from the strip
    // offset, the segment from the selected look, after it from the strip offset again.
    void draw_segment(CDrawContext* context, bool vertical, int64_t s, int64_t e, const CPoint& selected);
};

class CVSTHorizontalSwitchEx : public CVSTHorizontalSwitch {
public:
    CVSTHorizontalSwitchEx(const CRect& size, CControlListener* listener, int32_t tag, int32_t positions,
                           CBitmap* background, CBitmap* alternate, const CPoint& offset,
                           const CPoint& selected_offset, uint32_t style);

    void draw(CDrawContext* context) override;

    CPoint selected_offset;
};

class vari_horizontal_switch : public CVSTHorizontalSwitchEx {
public:
    // bounds: positions + 1 x offsets from the left edge (segment i spans bounds[i] to
    // bounds[i + 1]); missing ones repeat the last given, or are 0.
    vari_horizontal_switch(const CRect& size, CControlListener* listener, int32_t tag, int32_t positions,
                           CBitmap* background, CBitmap* alternate, const CPoint& offset,
                           const CPoint& selected_offset, std::span<const int32_t> bounds);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    // The segment under x (from the left edge): the first whose end lies past it, else the last.
    int32_t segment_at(int64_t x) const;

    std::vector<int32_t> bounds; // positions + 2 values
    float last_value = -1.0f;
};

class horizontal_switch_ex : public context_menu_form<CVSTHorizontalSwitchEx, menu_switch::always, true> {
public:
    horizontal_switch_ex(const CRect& size, CControlListener* listener, int32_t tag, const menu_ref& menu,
                         const CPoint& menu_offset, int32_t positions, CBitmap* background,
                         CBitmap* alternate, const CPoint& offset, const CPoint& selected_offset,
                         uint32_t style);
};

class switch_2d : public CVSTControl {
public:
    // The grid picture is bitmap slot 3 at bitmap_offsets 3.
    switch_2d(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* grid,
              const CPoint& background_offset, const CPoint& grid_offset, int32_t columns, int32_t rows);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    int32_t onArrowKey(VstKeyCode&) override { return -1; }

    // The cell of an index, in the parent's coordinates.
    CRect cell_rect(int32_t index) const;

    int32_t columns;
    int32_t rows;
    int32_t positions;

protected:
    void gesture_cancelled() override;
};

} // namespace VST::Controls
