#pragma once
// The peak readout: a value display whose value is a level in dB (not normalised), set by its
// owner; it shows "-inf" at or below -120 dB and draws its text in a second colour while the
// level is above 0 dB. A click on it only tells the listener (the owner resets its held peaks)
// and wants no further events: it neither drags nor opens for typing. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/param_display_deluxe.h"

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

class mixer_peak_info : public VST::Controls::CVSTParamDisplayDeluxe {
public:
    // background: the owner's picture behind the text, from the readout's own corner; header:
    // the sheet with the displays' looks (look while dragged or highlighted, typing_look).
    mixer_peak_info(const CRect& size, VST::Controls::CControlListener* listener, int32_t tag, CBitmap* background,
                    const CPoint& background_offset, CBitmap* header, const CPoint& look, const CPoint& typing_look,
                    const std::string& font_name, const CColor& normal_colour, const CColor& over_colour,
                    int32_t font_size, VST::Controls::string_convert convert = VST::Controls::format_peak_decibel);
    ~mixer_peak_info() override;

    void draw(platform::gui::CDrawContext* context) override;
    // valueChanged with the readout, whatever the point and the buttons; not handled (2).
    platform::gui::CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    CColor normal_colour;
    CColor over_colour;
};

} // namespace VST::quendel
