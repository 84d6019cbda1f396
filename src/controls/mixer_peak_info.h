#pragma once
// A level readout in decibels: a value display whose text turns to the over colour while the
// level is above 0 dB, and whose press is reported to its listener as a change with its own tag
// (the owner then resets the held peaks). Used by the effect panels, the level meters and the
// mixer strips. GUI thread only.
#include <utility>

#include "controls/param_display_deluxe.h"

namespace VST::quendel {

using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;

class mixer_peak_info : public VST::Controls::CVSTParamDisplayDeluxe {
public:
    // The colours, then the value display's own arguments (its units text stays empty).
    template <class... DisplayArgs>
    mixer_peak_info(const CColor& normal, const CColor& over, DisplayArgs&&... display_args)
        : VST::Controls::CVSTParamDisplayDeluxe(std::forward<DisplayArgs>(display_args)...), normal_colour(normal),
          over_colour(over) {}

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // The level shown: value x scale + offset, in dB.
    double shown_level() const { return double(getValue()) * display_scale + display_offset; }
    bool is_over() const { return shown_level() > 0.0; }

    CColor normal_colour;
    CColor over_colour;
};

} // namespace VST::quendel
