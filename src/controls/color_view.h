#pragma once
// A plain rectangle of one colour: the editor lays it over a part of a page that a
// configuration leaves unused. It takes no input and reports to no listener.
#include <cstdint>
#include <limits>

#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTColorView : public CVSTControl {
public:
    // The smallest integer: the view has no tag of its own.
    static constexpr int32_t no_tag = std::numeric_limits<int32_t>::min();

    // The plain control's arguments; the colour is set after construction.
    explicit CVSTColorView(const CRect& size, CControlListener* listener = nullptr, int32_t tag = no_tag,
                           CBitmap* background = nullptr);

    // Fills exactly the view's rectangle, nothing around it, and records the view as drawn.
    void draw(CDrawContext* context) override;

    CColor colour;
};

} // namespace VST::Controls
