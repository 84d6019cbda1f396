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

COffscreenContext* offscreen_slot::fresh(CCoord width, CCoord height, platform::gui::CBitmap* background,
                                         const platform::gui::CPoint& background_offset) {
    COffscreenContext* o = get(width, height);
    if (!o) return nullptr;
    const platform::gui::CRect inside(0, 0, width, height);
    o->setFillColor(platform::gui::kBlackCColor);
    o->fillRect(inside);
    if (background) background->draw(o, inside, background_offset);
    return o;
}

void offscreen_slot::drop() {
    if (offscreen_) std::exchange(offscreen_, nullptr)->forget();
}

} // namespace VST::Controls
