#include "controls/offscreen_slot.h"

#include <utility>

namespace VST::Controls {

using platform::gui::CCoord;
using platform::gui::COffscreenContext;

COffscreenContext* offscreen_slot::get(CCoord width, CCoord height) {
    // A size the toolkit refuses would give an offscreen without pixels, made again each time.
    if (width <= 0 || height <= 0 || width > COffscreenContext::max_side || height > COffscreenContext::max_side)
        return nullptr;
    if (offscreen_ && (offscreen_->getWidth() != width || offscreen_->getHeight() != height)) drop();
    if (!offscreen_) {
        offscreen_ = new COffscreenContext(width, height, platform::gui::kBlackCColor);
        ++made_;
    }
    return offscreen_;
}

void offscreen_slot::drop() {
    if (offscreen_) std::exchange(offscreen_, nullptr)->forget();
}

} // namespace VST::Controls
