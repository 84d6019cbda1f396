#include "editor/mixer/mixer_list_edit_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/clip_scope.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/reference_counter.h"
#include "gui/ticks.h"

namespace VST::quendel {

namespace {

using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;

int64_t mixer_list_page_of(const CRect& display) { return std::max<int64_t>(display.height(), 1); }

} // namespace

// ---- the row display -----------------------------------------------------------------------------

mixer_list_display::mixer_list_display(const CRect& size, CBitmap* background, const CPoint& background_offset,
                                       const std::string& font, int32_t size_of_font, const mixer_list_colours& c)
    : CVSTControl(size, nullptr, 0, background), font_name(font), font_size(size_of_font), colours(c) {
    bitmap_offsets[0] = background_offset;
}

CRect mixer_list_display::row_rect(int32_t index) const {
    const CCoord top = size_.top - scroll_offset + row_height * index;
    return CRect(size_.left + 1, top, size_.right, top + row_height);
}

int32_t mixer_list_display::row_at(const CPoint& where, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        const CRect r = row_rect(i);
        if (r.bottom <= size_.top || r.top >= size_.bottom) continue;
        if (CRect(size_.left, r.top, size_.right, r.bottom).pointInside(where)) return i;
    }
    return -1;
}

void mixer_list_display::draw(CDrawContext* context) {
    if (context) {
        VST::Controls::clip_scope clip(context, size_);
        const std::vector<mixer_list_row> rows = read_rows();
        for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
            const CRect r = row_rect(i);
            if (r.bottom > size_.top && r.top < size_.bottom) draw_row(context, r, rows[size_t(i)]);
        }
    }
    setDirty(false);
}

void mixer_list_display::draw_row(CDrawContext* context, const CRect& r, const mixer_list_row& row) {
    context->setFillColor(colours.separator);
    context->fillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom));
    const CRect body(r.left, r.top, r.right, r.bottom - 1);
    if (!row.on && bitmap_rows && background_) {
        background_->draw(context, body, CPoint(bitmap_offsets[0].x + body.left - size_.left,
                                                bitmap_offsets[0].y + body.top - size_.top));
    } else {
        context->setFillColor(row.on ? colours.on_fill : colours.off_fill);
        context->fillRect(body);
    }
    context->setFont(font_name, font_size, platform::gui::kNormalFace);
    context->setFontColor(row.on ? colours.on_text : colours.off_text);
    draw_texts(context, r, row);
}

void mixer_list_display::draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row) {
    if (row.text.empty()) return;
    context->drawString(row.text, CRect(r.left + 5, r.top - 1, r.right, r.bottom), false, platform::gui::kLeftText);
}

CMouseEventResult mixer_list_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    // A naming in progress ends here, with its name stored when it was typed.
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
    if (!has_source()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const std::vector<mixer_list_row> rows = read_rows();
    const int32_t hit = row_at(where, int32_t(rows.size()));
    if (hit < 0)
        nothing_clicked();
    else
        row_clicked(rows, hit, where, buttons);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- the listener ------------------------------------------------------------------------------------

void mixer_list_view_listener::valueChanged(CDrawContext*, VST::Controls::CControl* control) {
    if (control && control->getTag() == mixer_list_edit_view::tag_scroll_bar && view_) view_->update_scroll_range();
}

// ---- the edit view ---------------------------------------------------------------------------------

mixer_list_edit_view::mixer_list_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                           mixer_list_display* display, mixer_list_view_listener* listener,
                                           const mixer_list_bar_setup& bar, CCoord top_zone)
    : CVSTControl(size, nullptr, 0, background), display_(display),
      scroll_bar_(bar.rect, listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                  false, 0, 2, 0, mixer_list_page_of(display->getViewSize()),
                  mixer_list_page_of(display->getViewSize()), 0, bar.cap_width, bar.cap_height, handle_origin),
      listener_(listener), top_zone_(top_zone), background_origin_(background_origin) {
    display_->setParentView(this);
    scroll_bar_.setParentView(this);
}

mixer_list_edit_view::~mixer_list_edit_view() {
    // The header controls first, then the picture, the bar and the display.
    for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
        (*it)->setParentView(nullptr);
        (*it)->setParentFrame(nullptr);
        (*it)->forget();
    }
    release_offscreen();
    scroll_bar_.setParentView(nullptr);
    scroll_bar_.setParentFrame(nullptr);
    display_->setParentView(nullptr);
    display_->setParentFrame(nullptr);
    display_->forget();
    delete listener_;
}

void mixer_list_edit_view::release_offscreen() {
    if (offscreen_) std::exchange(offscreen_, nullptr)->forget();
}

void mixer_list_edit_view::add_header(VST::Controls::CVSTControl* control) {
    control->setParentView(this);
    if (frame_) control->setParentFrame(frame_);
    headers_.push_back(control);
}

std::vector<platform::gui::CView*> mixer_list_edit_view::children() const {
    std::vector<platform::gui::CView*> all{const_cast<VST::Controls::dynamic_slider*>(&scroll_bar_), display_};
    all.insert(all.end(), headers_.begin(), headers_.end());
    return all;
}

platform::gui::CView* mixer_list_edit_view::child_at(const CPoint& p) const {
    for (platform::gui::CView* v : children())
        if (v->isVisible() && v->hitTest(p, -1)) return v;
    return nullptr;
}

void mixer_list_edit_view::update_scroll_range() {
    const int32_t rows = display_->has_source() ? int32_t(display_->read_rows().size()) : 0;
    const int64_t content = rows > 0 ? int64_t(rows) * mixer_list_display::row_height - 1 : 0;
    VST::Controls::slider_info& info = scroll_bar_.info;
    info.set_end(std::max<int64_t>(content, display_->getViewSize().height()));
    if (info.position != display_->scroll_offset) {
        display_->scroll_offset = int32_t(info.position);
        display_->setDirty(true);
    }
    setDirty(true);
}

bool mixer_list_edit_view::isDirty() const {
    if (CVSTControl::isDirty()) return true;
    for (platform::gui::CView* v : children())
        if (v->isDirty()) return true;
    return false;
}

void mixer_list_edit_view::draw(CDrawContext* context) {
    if (!offscreen_) offscreen_ = new platform::gui::COffscreenContext(getWidth(), getHeight(), CColor{0, 0, 0, 255});
    if (isDirty()) update_scroll_range();
    if (offscreen_->hasPixels()) {
        offscreen_->setOffset(CPoint());
        offscreen_->resetClipRect();
        const CRect area(0, 0, getWidth(), getHeight());
        if (CBitmap* ground = getBackground()) ground->draw(offscreen_, area, background_origin_);
        scroll_bar_.draw(offscreen_);
        display_->draw(offscreen_);
        for (VST::Controls::CVSTControl* h : headers_)
            if (h->isVisible()) h->draw(offscreen_);
        if (context) offscreen_->copyFrom(context, size_);
    }
    setDirty(false);
}

CMouseEventResult mixer_list_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    mouse_child_ = child_at(p);
    if (!mouse_child_) {
        if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A header menu's pop-up may run a modal loop in which the view is rebuilt or closed.
    platform::gui::reference_hold hold(this);
    platform::gui::CView* child = mouse_child_;
    platform::gui::reference_hold hold_child(child);
    const CMouseEventResult result = child->onMouseDown(p, buttons);
    setDirty(true);
    return result;
}

CMouseEventResult mixer_list_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    platform::gui::CView* child = std::exchange(mouse_child_, nullptr);
    if (!child) return kMouseEventHandled;
    platform::gui::reference_hold hold(child);
    const CMouseEventResult result = child->onMouseUp(p, buttons);
    setDirty(true);
    return result;
}

CMouseEventResult mixer_list_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (!mouse_child_) return kMouseEventHandled;
    platform::gui::reference_hold hold(mouse_child_);
    const CMouseEventResult result = mouse_child_->onMouseMoved(p, buttons);
    if (scroll_bar_.isDirty()) update_scroll_range();
    return result;
}

bool mixer_list_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    // A distance that is no number, or beyond any wheel, moves nothing; neither does less than
    // a whole unit (a smooth wheel's part step), while 1.5 units move 21 pixels.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0 || std::fabs(distance) < 1.0f) return true;
    scroll_bar_.info.set_position(VST::Controls::saturating_sub(scroll_bar_.info.position, int64_t(pixels)));
    setDirty(true);
    return true;
}

void mixer_list_edit_view::start_auto_scroll(int32_t direction) {
    if (direction == scroll_direction_) return;
    scroll_direction_ = direction;
    scroll_time_ = platform::gui::current_ticks();
}

void mixer_list_edit_view::drag_zone(const CPoint& p) {
    if (p.y <= top_zone_)
        start_auto_scroll(1);
    else if (p.y >= getHeight() - bottom_scroll_zone)
        start_auto_scroll(2);
    else
        scroll_direction_ = 0;
}

void mixer_list_edit_view::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                       const CPoint& where) {
    const CPoint p = relative(where);
    drag_zone(p);
    drag_child_ = child_at(p);
    if (drag_child_) {
        platform::gui::reference_hold hold(drag_child_);
        drag_child_->onDragEnter(context, drag, p);
    }
}

void mixer_list_edit_view::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                      const CPoint& where) {
    const CPoint p = relative(where);
    drag_zone(p);
    platform::gui::CView* child = child_at(p);
    if (child == drag_child_) {
        if (child) {
            platform::gui::reference_hold hold(child);
            child->onDragMove(context, drag, p);
        }
        return;
    }
    if (platform::gui::CView* old = std::exchange(drag_child_, child)) {
        platform::gui::reference_hold hold(old);
        old->onDragLeave(context, drag, p);
    }
    if (child) {
        platform::gui::reference_hold hold(child);
        child->onDragEnter(context, drag, p);
    }
}

void mixer_list_edit_view::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                       const CPoint& where) {
    if (platform::gui::CView* child = std::exchange(drag_child_, nullptr)) {
        platform::gui::reference_hold hold(child);
        child->onDragLeave(context, drag, relative(where));
    }
    scroll_direction_ = 0;
}

bool mixer_list_edit_view::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    scroll_direction_ = 0;
    const CPoint p = relative(where);
    platform::gui::CView* child = child_at(p);
    if (platform::gui::CView* old = std::exchange(drag_child_, nullptr); old && old != child) {
        platform::gui::reference_hold hold(old);
        old->onDragLeave(context, drag, p);
    }
    if (!child) return false;
    platform::gui::reference_hold hold(child);
    const bool taken = child->onDrop(context, drag, p);
    child->onDragLeave(context, drag, p);
    return taken;
}

void mixer_list_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    for (platform::gui::CView* v : children()) v->setParentFrame(frame);
}

void mixer_list_edit_view::update(CDrawContext* context) {
    update_headers(context);
    if (scroll_direction_ == 0) return;
    // Milliseconds wrap in 32 bits; a clock that went back counts as no time.
    const int32_t elapsed = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(scroll_time_));
    if (elapsed <= auto_scroll_ms) return;
    const int32_t steps = elapsed / auto_scroll_ms;
    scroll_time_ = int32_t(uint32_t(scroll_time_) + uint32_t(steps) * uint32_t(auto_scroll_ms));
    VST::Controls::slider_info& info = scroll_bar_.info;
    info.set_position(scroll_direction_ == 1 ? VST::Controls::saturating_sub(info.position, steps)
                                             : VST::Controls::saturating_add(info.position, steps));
    setDirty(true);
}

} // namespace VST::quendel
