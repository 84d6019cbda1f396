#pragma once
// A position inside a MIDI region, counted in ticks from its start, shown as bars, beats and
// ticks ("001.01.000" is the first tick). Dragging up or down moves it by a bar, a beat or a
// tick, chosen by the field the drag starts on, and lands on that step's grid; a double click
// types a position ("3.2.100"); command-click returns to the default. GUI thread only.
//
// The arithmetic holds for whatever a file brings: a numerator or denominator of 0 or below
// counts as 4, a resolution of 0 or below as 960, and positions are 64-bit and saturate.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/param_display_deluxe.h"

namespace VST::quendel {

using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;

// Ticks per beat and per bar of a time signature at a resolution (ticks per quarter note).
struct bar_grid {
    int64_t ticks_per_beat = 960;
    int64_t ticks_per_bar = 3840;

    static bar_grid of(int32_t numerator, int32_t denominator, int32_t resolution) noexcept;
};

// The position's text from a field on: 0 bars ("001.01.000"), 1 beats ("01.000"), 2 ticks.
// Bars and ticks have three digits at least, beats two; a negative position counts as 0.
std::string format_position(int64_t ticks, const bar_grid& grid, int32_t first_field = 0);
// A typed "bars.beats.ticks", missing fields 0 (so "5" is bar 5 less one beat); saturated.
int64_t parse_position(std::string_view text, const bar_grid& grid);

class measure_bar_position_display : public VST::Controls::CVSTParamDisplayDeluxe {
public:
    static constexpr int32_t field_bars = 0;
    static constexpr int32_t field_beats = 1;
    static constexpr int32_t field_ticks = 2;
    // The beat and tick fields' borders, counted from the right edge.
    static constexpr int32_t beats_from_right = 32;
    static constexpr int32_t ticks_from_right = 19;

    using CVSTParamDisplayDeluxe::CVSTParamDisplayDeluxe;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void looseFocus() override;

    bar_grid grid() const noexcept { return bar_grid::of(numerator, denominator, resolution); }
    std::string format_position(int32_t first_field = field_bars) const;

    int8_t numerator = 4;
    int8_t denominator = 4;
    int32_t resolution = 960;
    int32_t drag_buttons = 0;
    CPoint drag_anchor;
    int64_t drag_step_ticks = 1;
};

} // namespace VST::quendel
