#include "controls/clip_scope.h"

namespace VST::Controls {

using platform::gui::CRect;

clip_scope::clip_scope(platform::gui::CDrawContext* context) : context_(context) {
    context_->getClipRect(saved_clip_);
    // The context keeps its clip in surface coordinates; its setter adds the offset back.
    saved_clip_.offset(-context_->getOffset().x, -context_->getOffset().y);
}

clip_scope::clip_scope(platform::gui::CDrawContext* context, const CRect& rect) : clip_scope(context) {
    context_->setClipRect(platform::gui::intersection(rect, saved_clip_));
}

clip_scope::~clip_scope() { context_->setClipRect(saved_clip_); }

} // namespace VST::Controls
