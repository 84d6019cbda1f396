#include "controls/fine_drag.h"

#include <cmath>

namespace VST::Controls {

bool slider_drag_value(int64_t pixels, int64_t travel, bool invert, bool shift, float segment_start,
                       float zoom, double& value) {
    if (travel == 0) return false;
    if (shift && !(zoom > 0.0f && std::isfinite(zoom))) return false;
    double v = double(pixels) / double(travel);
    if (invert) v = 1.0 - v;
    if (shift) v = segment_start + (v - segment_start) / double(zoom);
    value = v;
    return true;
}

} // namespace VST::Controls
