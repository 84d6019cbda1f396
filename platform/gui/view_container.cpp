#include "gui/view_container.h"

#include <algorithm>

#include "gui/bitmap.h"
#include "gui/frame.h"

namespace platform::gui {

namespace {

CPoint to_local(const CPoint& where, const CRect& size) { return CPoint(where.x - size.left, where.y - size.top); }

} // namespace

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
    frame_ = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer() {
    release_children();
    if (offscreen_) offscreen_->forget();
}

void CViewContainer::release_children() {
    pollNeedChanged();
    release_capture();
    std::vector<CView*> children;
    children.swap(children_);
    for (CView* v : children) {
        v->setParentView(nullptr);
        v->forget();
    }
}

bool CViewContainer::addView(CView* view) {
    if (!view || view->getParentView() || view == this) return false;
    children_.push_back(view);
    pollNeedChanged();
    view->setParentView(this);
    view->setParentFrame(frame_);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end()) return false;
    view->invalid();
    children_.erase(it);
    pollNeedChanged();
    if (mouse_down_view_ == view) release_capture();
    view->setParentView(nullptr);
    if (frame_) frame_->onViewDetached();
    if (withForget) view->forget();
    return true;
}

void CViewContainer::removeAll(bool withForget) {
    invalid();
    release_capture();
    std::vector<CView*> children;
    children.swap(children_);
    pollNeedChanged();
    for (CView* v : children) v->setParentView(nullptr);
    if (frame_) frame_->onViewDetached();
    if (withForget)
        for (CView* v : children) v->forget();
}

bool CViewContainer::isChild(const CView* view) const {
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int32_t index) const {
    return index >= 0 && index < getNbViews() ? children_[size_t(index)] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getViewSize().pointInside(where)) continue;
        if (deep && v->isContainer()) {
            const auto* c = static_cast<const CViewContainer*>(v);
            if (CView* inner = c->getViewAt(to_local(where, c->getViewSize()), true)) return inner;
        }
        return v;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    if (background_) {
        const CPoint from(back_offset_.x + rect.left - size_.left, back_offset_.y + rect.top - size_.top);
        // A background with a transparent colour lets what lies under the container show there
        // (the several-layers cover over a page, say).
        if (background_->hasTransparentColor())
            background_->drawTransparent(context, rect, from);
        else
            background_->draw(context, rect, from);
    } else if (!transparent_) {
        const CColor saved = context->getFillColor();
        context->setFillColor(background_colour_);
        context->fillRect(rect);
        context->setFillColor(saved);
    }
}

void CViewContainer::useOffscreen(bool state) {
    use_offscreen_ = state;
    if (!state && offscreen_) {
        offscreen_->forget();
        offscreen_ = nullptr;
    }
}

void CViewContainer::draw(CDrawContext* context) { draw_region(context, {size_}); }

void CViewContainer::draw_region(CDrawContext* context, const std::vector<CRect>& region) {
    const std::vector<CRect> parts = region_inside(region, size_);
    if (parts.empty() || !context) return;
    if (!use_offscreen_) {
        draw_contents(context, parts);
        return;
    }
    if (offscreen_ && (offscreen_->getWidth() != size_.width() || offscreen_->getHeight() != size_.height())) {
        offscreen_->forget();
        offscreen_ = nullptr;
    }
    if (!offscreen_) offscreen_ = new COffscreenContext(size_.width(), size_.height(), background_colour_);
    if (!offscreen_->hasPixels()) {
        draw_contents(context, parts);
        return;
    }
    // The offscreen picture holds the container at its own origin.
    offscreen_->setOffset(CPoint(-size_.left, -size_.top));
    offscreen_->resetClipRect();
    draw_contents(offscreen_, parts);
    region_clip clip(context, parts);
    for (const CRect& p : parts) offscreen_->copyFrom(context, p, CPoint(p.left - size_.left, p.top - size_.top));
}

void CViewContainer::draw_contents(CDrawContext* context, const std::vector<CRect>& parts) {
    {
        region_clip clip(context, parts);
        drawBackgroundRect(context, clip.bounds());
    }
    std::vector<CRect> local = parts;
    for (CRect& r : local) r.offset(-size_.left, -size_.top);
    const CPoint saved = context->getOffset();
    context->setOffset(CPoint(saved.x + size_.left, saved.y + size_.top));
    held_views children;
    for (CView* v : children_)
        if (v->isVisible()) children.add(v);
    for (CView* v : children.views()) {
        // Shown since the last pass (a drawing outside the pass): its values first.
        catch_up(v, context);
        v->draw_region(context, local);
    }
    context->setOffset(saved);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const int32_t& buttons) {
    const CPoint local = to_local(where, size_);
    held_views candidates;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons)) candidates.add(v);
    }
    for (CView* v : candidates.views()) {
        if (!isChild(v)) continue;  // removed by a handler further up the list
        CPoint p = local;
        const CMouseEventResult result = v->onMouseDown(p, buttons);
        if (result != kMouseEventHandled && result != kMouseDownEventHandledButDontNeedMovedOrUpEvents) continue;
        if (frame_) frame_->notePress(v);
        release_capture();
        if (result == kMouseEventHandled && isChild(v)) {
            v->remember();
            mouse_down_view_ = v;
        }
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const int32_t& buttons) {
    CView* v = mouse_down_view_;
    if (!v) return kMouseEventNotHandled;
    mouse_down_view_ = nullptr;  // the reference passes to this scope
    CPoint p = to_local(where, size_);
    const CMouseEventResult result = v->onMouseUp(p, buttons);
    v->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const int32_t& buttons) {
    CView* v = mouse_down_view_;
    if (!v) return kMouseEventNotHandled;
    v->remember();
    CPoint p = to_local(where, size_);
    const CMouseEventResult result = v->onMouseMoved(p, buttons);
    v->forget();
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    const CPoint local = to_local(where, size_);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        v->remember();
        const bool used = v->onWheel(local, axis, distance, buttons);
        v->forget();
        return used;
    }
    return false;
}

void CViewContainer::refresh_walk_lists() {
    const uint64_t now = pollGeneration();
    if (walk_generation_ == now) return;
    bool shown = true;
    for (const CView* v = this; v && shown; v = v->getParentView()) shown = v->isVisible();
    updated_children_.clear();
    visible_children_.clear();
    for (CView* v : children_) {
        if (v->isVisible()) visible_children_.push_back(v);
        // A hidden child that only polls what it shows is not touched below it: whole hidden
        // pages cost nothing.
        if ((!shown || !v->isVisible()) && v->pollsOnlyWhatItShows()) {
            v->update_skipped_ = true;
            continue;
        }
        updated_children_.push_back(v);
    }
    walk_generation_ = now;
}

void CViewContainer::update(CDrawContext* context) {
    refresh_walk_lists();
    held_views children;
    for (CView* v : updated_children_) children.add(v);
    for (CView* v : children.views()) {
        v->update_skipped_ = false;
        v->update(context);
    }
}

bool CViewContainer::pollsOnlyWhatItShows() const {
    return of_exact_class<CViewContainer>(this) && children_poll_only_what_they_show();
}

bool CViewContainer::children_poll_only_what_they_show() const {
    const uint64_t now = pollGeneration();
    if (children_answer_generation_ != now) {
        children_answer_ = std::all_of(children_.begin(), children_.end(),
                                       [](const CView* v) { return v->pollsOnlyWhatItShows(); });
        children_answer_generation_ = now;
    }
    return children_answer_;
}

void CViewContainer::catch_up(CView* view, CDrawContext* context) {
    if (!view->update_skipped_) return;
    view->update_skipped_ = false;
    view->update(context);
}

void CViewContainer::setParentFrame(CFrame* frame) {
    CView::setParentFrame(frame);
    for (CView* v : children_) v->setParentFrame(frame);
}

void CViewContainer::release_capture() {
    if (!mouse_down_view_) return;
    CView* v = mouse_down_view_;
    mouse_down_view_ = nullptr;
    v->forget();
}

} // namespace platform::gui
