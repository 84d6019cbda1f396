#pragma once
// The bar-graph editors of the step modulator and the step sequencer: one bar per step over a
// dotted grid. The left button paints the step under the pointer; the right button draws a
// straight line that is applied to every step it spans at the release. While a gesture runs
// the display tells its listener the value (base + 1) and the number (base + 3) under the
// pointer, and at the release base + 2 and base + 4, which blank the view's readouts.
//
// Geometry, with W and H the width and height and k = 1 / (H - 1): step i starts at column
// left + trunc(i x W / N) (single precision), value v lies on row top + floor((1 - v) / k + 0.5),
// row y holds the value 1 - (y - top) x k clamped to 0..1, and column x lies in step
// (x - left) x N / W (64-bit, truncated toward zero). A display under 2 pixels high draws its
// background only and edits nothing.
//
// The steps are the modules' own relaxed atomics, which the audio thread reads one at a time
// (docs/editor-threads.md). GUI thread only.
#include <cstdint>
#include <vector>

#include "controls/vst_control.h"

namespace dsp::sampler {
class step_sequenzer_midi_module;
class step_sequenzer_modifier_module;
}

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;

// The offsets of the display's messages from its base.
inline constexpr int32_t step_message_value = 1;
inline constexpr int32_t step_message_value_done = 2;
inline constexpr int32_t step_message_step = 3;
inline constexpr int32_t step_message_step_done = 4;

// What the two displays share: the geometry, the gestures and the drawing of the line.
class step_display_base : public VST::Controls::CVSTControl {
public:
    struct colours {
        CColor bar;
        CColor beat_grid;
        CColor step_grid;
        CColor line;
        CColor line_shadow;
    };

    step_display_base(const CRect& size, VST::Controls::CVSTControlListener* listener, CBitmap* background,
                      const CPoint& background_offset, uint32_t style, int32_t message_base, const colours& c);

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;

    // ---- geometry ------------------------------------------------------------------------------
    // The number of steps shown, held to the module's range.
    virtual int32_t step_count() const = 0;
    // x(i), y(v), v(y) and s(x) above.
    CCoord step_edge(int32_t i) const;
    CCoord row_of(double v) const;
    double value_at(CCoord y) const;
    int64_t step_at(CCoord x) const;
    // At least two rows: the display can place values.
    bool has_rows() const { return height >= 2.0; }

    VST::Controls::CVSTControlListener* listener;
    CColor bar_colour;
    CColor beat_grid_colour;
    CColor step_grid_colour;
    int32_t message_base;
    double height;
    double value_per_pixel;
    bool show_line = false;
    CColor line_colour;
    CColor line_shadow_colour;
    CPoint line_start;
    CPoint line_end;
    bool painting = false;
    bool drawing_line = false;
    CPoint last_point;

protected:
    virtual float read_step(int32_t i) const = 0;
    // Stores a step the display changed (0..1).
    virtual void write_step(int32_t i, float value) = 0;
    // A move of a left-button gesture.
    virtual void paint_move(const CPoint& where, int32_t buttons);
    // Paints the step under the pointer; false when it lies outside the steps.
    bool paint_at(const CPoint& where);
    void line_move(const CPoint& where);
    // The line's steps, at the release.
    void apply_line();
    void send(int32_t offset, void* data);
    void send_value_and_step(double value, double step);
    // The grid's dots of column x: every `every` rows from the top, while above bottom - 1,
    // gathered to be filled at once.
    void add_dots(std::vector<CRect>& dots, CCoord x, int32_t every) const;
    // The bars of the steps from row base (bottom or the centre row).
    void draw_bars(CDrawContext* context, CCoord base);
    void draw_line(CDrawContext* context);
};

class step_mod_display : public step_display_base {
public:
    step_mod_display(const CRect& size, VST::Controls::CVSTControlListener* listener, CBitmap* background,
                     const CPoint& background_offset, const CPoint& bipolar_background_offset, uint32_t style,
                     int32_t message_base, const CColor& bar_colour, const CColor& zero_line_colour,
                     const CColor& beat_grid_colour, const CColor& step_grid_colour,
                     dsp::sampler::step_sequenzer_modifier_module& module, const CColor& line_colour,
                     const CColor& line_shadow_colour);

    void draw(CDrawContext* context) override;
    int32_t step_count() const override;
    bool is_bipolar() const;
    // The centre row y0.
    CCoord centre_row() const { return row_of(0.5); }

    dsp::sampler::step_sequenzer_modifier_module& step_module;
    CColor zero_line_colour;
    CPoint bipolar_background_offset;

protected:
    float read_step(int32_t i) const override;
    void write_step(int32_t i, float value) override;
};

// The step sequencer's: its beat grid from the module, no bipolar look, the module marked
// changed after every step written, and Shift fine-tuning one step by 1/127 per three rows.
class step_seq_display : public step_display_base {
public:
    step_seq_display(const CRect& size, VST::Controls::CVSTControlListener* listener, CBitmap* background,
                     const CPoint& background_offset, uint32_t style, int32_t message_base, const CColor& bar_colour,
                     const CColor& beat_grid_colour, const CColor& step_grid_colour,
                     dsp::sampler::step_sequenzer_midi_module& module, const CColor& line_colour,
                     const CColor& line_shadow_colour);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t step_count() const override;
    // The beat every this many steps, at least 1.
    int32_t grid() const;

    dsp::sampler::step_sequenzer_midi_module& step_module;
    bool shift_was_down = false;
    bool fine_adjust = false;
    int32_t fine_step = 0;
    float fine_value = 0.0f;

protected:
    float read_step(int32_t i) const override;
    void write_step(int32_t i, float value) override;
    void paint_move(const CPoint& where, int32_t buttons) override;
};

} // namespace VST::quendel
