#pragma once
// The stacked channel bars of the level meter, level meter pro and calibration views: one bar
// per channel of the chain, dividing a fixed band by a table of breakpoints per channel count,
// centred in the band, each bar drawing the rows of the one meter picture it covers so that the
// stack shows a single picture. The level meter and the calibration share the 22-row table, the
// level meter pro has its own of 43 rows.
//
// Counts outside the tables: a chain without channels shows no bar; more than nine channels
// are laid out as nine. Nothing here reads past the tables or the nine bars. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/effects/module_fx_edit_view.h"

namespace VST::quendel {

class mixer_peak_info;
class vu_meter;

inline constexpr std::size_t stack_bars = 9;
// Row n: the breakpoints 0..n of a band divided for n channels (cells past n are 0).
using stack_table = std::array<std::array<int32_t, stack_bars + 1>, stack_bars + 1>;
extern const stack_table narrow_stack_rows;  // the 22-row band
extern const stack_table wide_stack_rows;    // the level meter pro's 43-row band

struct stack_form {
    const stack_table* rows = &narrow_stack_rows;
    int32_t band = 22;
    // The band's first row and the bars' left and right edges, in view coordinates.
    CCoord top = 28;
    CCoord left = 5;
    CCoord right = 241;
    // The meter picture's top-left in the sheet.
    CPoint picture{1, 172};
};

struct stack_bar {
    CRect rect;      // in view coordinates; kept from the last layout for bars not placed
    CPoint picture;  // where the bar's unlit image starts
    bool placed = false;
};
struct stack_layout {
    int32_t channels = 0;  // the count laid out, 0..9
    int32_t margin = 0;    // rows above the stack that centre it in the band
    std::array<stack_bar, stack_bars> bars{};
};

// The stack for a channel count; rects of bars beyond the count come from `previous`.
stack_layout layout_stack(const stack_form& form, int32_t channel_count,
                          const std::array<CRect, stack_bars>& previous);

// Lays the bars out in the view at its current place (with redraw where a rectangle moves),
// gives each its picture offset and shows the used ones while the view is open. Returns the
// count laid out.
int32_t place_stack(const module_fx_edit_view& view, const stack_form& form,
                    const std::array<VST::Controls::CVSTControl*, stack_bars>& bars, int32_t channel_count,
                    bool open);

// A bar of the level meter or the calibration: the plain level meter over the header sheet's
// picture, its lit image lit_rows below, horizontal, no listener.
vu_meter* make_stack_bar(const module_fx_edit_view& view, const CRect& rect, int32_t tag, const CPoint& picture);
// A peak readout listening to the view: the level in dB, "inf" at -120 and below, drawn in
// over_colour above 0 dB; its background the view's picture at its own place.
mixer_peak_info* make_stack_readout(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                    CBitmap* background, const CColor& over_colour);

// The view's own dirty question without its children: true when the view itself or its height
// is dirty. Visible bars waiting to be drawn go to the frame as one rectangle around them all,
// other dirty children (the readouts) each as its own, so that a new level redraws the band
// and not the panel (true where the view has no frame or list to tell).
bool stack_view_dirty(const module_fx_edit_view& view,
                      const std::array<VST::Controls::CVSTControl*, stack_bars>& bars);

// The channels a chain's configuration lays out: 0 without a layout, else its count.
int32_t stack_channels(const dsp::sampler::audio_channel_info& info);

} // namespace VST::quendel
