#pragma once
// The step-table editor of a routing row: the assignment's step table drawn as bars with the
// curve its modulators follow over them (one evaluation per pixel column), painted step by step
// with the left button or set along a straight line drawn with the right button (applied at
// release). It writes the step values straight into the live assignment, each one a single
// relaxed store the render reads as it is; no value, tag or listener traffic. GUI thread only.
#include <cstdint>

#include "controls/vst_control.h"

namespace dsp::sampler {
class dsp_modifier;
}

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;

class dsp_free_matrix_edit : public VST::Controls::CVSTControl {
public:
    // Where the skin's curve column starts in the skin bitmap.
    static constexpr CPoint curve_column_look{570, 240};
    // The steps the row offers; a count from a file outside them is held to them.
    static constexpr int32_t min_steps = 2;
    static constexpr int32_t max_steps = 64;

    dsp_free_matrix_edit(dsp::sampler::dsp_modifier* modifier, const CRect& size, CBitmap* background,
                         const CPoint& background_offset, const CColor& bar_colour, const CColor& line_colour,
                         const CColor& line_outline_colour, const CColor& curve_colour, CBitmap* skin);
    ~dsp_free_matrix_edit() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;

    // The step count the control works with: the table's, held to 2..64.
    int32_t step_count() const;
    // The step under a pixel column (x in frame coordinates); -1 outside the control's width.
    int32_t step_at(int64_t x) const;
    // A pointer height as a step value: 1 at the top, 0 at the bottom, clamped.
    double value_at(int64_t y) const;
    // Whether the control is big enough to draw steps and take edits (W and H at least 2).
    bool can_edit() const;

    bool is_painting() const { return painting; }
    bool is_line_mode() const { return line_mode; }
    bool is_line_visible() const { return line_visible; }
    const CPoint& get_line_start() const { return line_start; }
    const CPoint& get_line_end() const { return line_end; }

    dsp::sampler::dsp_modifier* const modifier;
    CColor bar_colour;
    CColor line_colour;
    CColor line_outline_colour;
    CColor curve_colour;

private:
    void set_step(int32_t step, double value);

    bool line_visible = false;
    CPoint line_start;
    CPoint line_end;
    bool painting = false;
    bool line_mode = false;
    CPoint last_point;
};

} // namespace VST::quendel
