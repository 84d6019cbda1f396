#include "controls/mixer_peak_info.h"

namespace VST::quendel {

void mixer_peak_info::draw(CDrawContext* context) {
    // The colour goes with the drawing; choosing it asks for no redraw of its own.
    font_color = is_over() ? over_colour : normal_colour;
    VST::Controls::CVSTParamDisplayDeluxe::draw(context);
}

CMouseEventResult mixer_peak_info::onMouseDown(CPoint&, const int32_t&) {
    if (!isVisible()) return platform::gui::kMouseEventNotHandled;
    if (listener_) listener_->valueChanged(nullptr, this);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::quendel
