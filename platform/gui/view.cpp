#include "gui/view.h"

#include <algorithm>
#include <atomic>

#include "gui/bitmap.h"
#include "gui/frame.h"

namespace platform::gui {

CView::CView(const CRect& size) : size_(size), mouseable_(size) {}

CView::~CView() {
    if (background_) background_->forget();
}

void CView::draw(CDrawContext* context) {
    if (!background_) return;
    if (transparent_)
        background_->drawTransparent(context, size_, back_offset_);
    else
        background_->draw(context, size_, back_offset_);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) { draw_region(context, {updateRect}); }

void CView::draw_region(CDrawContext* context, const std::vector<CRect>& region) {
    const std::vector<CRect> parts = region_inside(region, size_);
    if (parts.empty()) return;
    region_clip clip(context, parts);
    draw(context);
}

void CView::invalid() {
    if (frame_) frame_->invalidRect(getFrameRect());
}

bool CView::hitTest(const CPoint& where, int32_t /*buttons*/) { return mouseable_.pointInside(where); }

CMouseEventResult CView::onMouseDown(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
bool CView::onWheel(const CPoint&, int32_t, float, int32_t) { return false; }

int32_t CView::onKeyDown(VstKeyCode&) { return -1; }
int32_t CView::onKeyUp(VstKeyCode&) { return -1; }

void CView::onDragEnter(CDrawContext*, CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDrawContext*, CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDrawContext*, CDragContainer*, const CPoint&) {}
bool CView::onDrop(CDrawContext*, CDragContainer*, const CPoint&) { return false; }

void CView::update(CDrawContext*) {}

namespace {
// Editors of several instances may run on several threads; the count is all they share.
std::atomic<uint64_t> poll_generation{1};
} // namespace

void CView::pollNeedChanged() noexcept { poll_generation.fetch_add(1, std::memory_order_relaxed); }

uint64_t CView::pollGeneration() noexcept { return poll_generation.load(std::memory_order_relaxed); }

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (invalidate) invalid();
    size_ = rect;
    mouseable_ = rect;
    if (invalidate) invalid();
}

void CView::setVisible(bool state) {
    if (visible_ == state) return;
    visible_ = state;
    pollNeedChanged();
    // Shown, the view paints; hidden, whatever lies under it does.
    if (frame_) frame_->invalidRect(getFrameRect());
}

void CView::setBackground(CBitmap* bitmap) {
    if (bitmap == background_) return;
    if (bitmap) bitmap->remember();
    if (background_) background_->forget();
    background_ = bitmap;
}

CPoint CView::getFrameOrigin() const {
    CPoint origin;
    for (const CView* p = parent_; p; p = p->parent_) origin.offset(p->size_.left, p->size_.top);
    return origin;
}

CRect CView::getFrameRect() const {
    const CPoint origin = getFrameOrigin();
    CRect rect = size_;
    return rect.offset(origin.x, origin.y);
}

bool CView::isDoubleClick() const { return frame_ && frame_->isDoubleClick(); }

// --- regions ---

std::vector<CRect> region_inside(const std::vector<CRect>& region, const CRect& area) {
    std::vector<CRect> parts;
    for (const CRect& r : region) {
        const CRect part = intersection(r, area);
        if (!part.isEmpty()) parts.push_back(part);
    }
    return parts;
}

CRect bounding_rect(const std::vector<CRect>& rects) {
    if (rects.empty()) return CRect();
    CRect box = rects.front();
    for (const CRect& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

region_clip::region_clip(CDrawContext* context, const std::vector<CRect>& parts)
    : context_(context), bounds_(bounding_rect(parts)) {
    if (!context_) return;
    context_->getClipRect(saved_clip_);
    const CPoint& offset = context_->getOffset();
    // The context's own clip is one rectangle; the exact parts go to cairo underneath it,
    // so a view spanning two far-apart parts repaints nothing between them.
    if (parts.size() > 1) {
        std::vector<CRect> shifted = parts;
        for (CRect& p : shifted) p.offset(offset.x, offset.y);
        pushed_ = context_->push_region_clip(shifted.data(), shifted.size());
    }
    CRect box = bounds_;
    box.offset(offset.x, offset.y).bound(saved_clip_);
    context_->setClipRect(box.offset(-offset.x, -offset.y));
    saved_ = true;
}

region_clip::~region_clip() {
    if (!saved_) return;
    const CPoint& offset = context_->getOffset();
    CRect restore = saved_clip_;
    context_->setClipRect(restore.offset(-offset.x, -offset.y));
    if (pushed_) context_->pop_region_clip();
}

} // namespace platform::gui
