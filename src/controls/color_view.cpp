#include "controls/color_view.h"

#include "controls/clip_scope.h"

namespace VST::Controls {

CVSTColorView::CVSTColorView(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CVSTControl(size, listener, tag, background) {}

void CVSTColorView::draw(CDrawContext* context) {
    if (context) {
        // Clipped as well: whatever clip the caller left, nothing around the rectangle changes.
        clip_scope clip(context, size_);
        context->setFillColor(colour);
        context->fillRect(size_);
    }
    setDirty(false);
}

} // namespace VST::Controls
