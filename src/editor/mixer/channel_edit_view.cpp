#include "editor/mixer/channel_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::gui::kMouseEventNotHandled;

// The scroll record needs a page of at least one position.
int64_t row_page_of(const CRect& size) { return std::max<int64_t>(size.width(), 1); }

} // namespace

void channel_strip_release::operator()(channel_strip* strip) const noexcept {
    if (strip) strip->forget();
}

channel_edit_view::channel_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                     uint32_t style_word, const channel_strip_parameters& parameters,
                                     const channel_scroll_bar_setup& bar, sampler_engine* engine)
    : CVSTControl(size, nullptr, 0, background),
      context((build_view_member(view_member::child_context, "channel_edit_view"), parameters)),
      scroll_bar((build_view_member(view_member::scroll_bar, "channel_edit_view"), bar.rect), bar.listener,
                 tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset, false, bar.style, 0, 0,
                 row_page_of(size), row_page_of(size), 0, bar.cap_width, bar.cap_height, handle_origin),
      engine_(engine),
      layout_end_(row_page_of(size)), background_origin_(background_origin) {
    build_view_member(view_member::state, "channel_edit_view");
    state.insert_before = state.insert_after = context.strips.end();
    style = style_word;
    scroll_bar.setParentView(this);
    context.owner = this;
}

channel_edit_view::~channel_edit_view() {
    // The bar goes first, then the strips with the context.
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
}

bool channel_edit_view::cursors_at_head() const {
    auto& self = const_cast<channel_edit_view&>(*this);
    const node_iterator head = self.context.strips.end();
    return state.insert_before == head && state.insert_after == head && !state.capture_child && !state.anchor &&
           !state.pressed && !state.drag_child && !state.offscreen && !state.mixer;
}

int64_t channel_edit_view::content_width() const {
    int64_t width = 1;
    for (const channel_strip& s : context.strips) width += s.layout_width();
    return width;
}

void channel_edit_view::relayout() {
    layout_end_ = std::max(content_width(), int64_t(getWidth()) - end_inset);
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(layout_end_);
    CCoord x = strip_inset - info.position;
    for (channel_strip& s : context.strips) {
        const CRect r = s.getViewSize();
        const CCoord w = s.layout_width();
        s.setViewSize(CRect(x, r.top, x + w, r.bottom), false);
        x += w;
    }
    setDirty(true);
}

bool channel_edit_view::isDirty() const {
    if (CVSTControl::isDirty() || scroll_bar.isDirty()) return true;
    return std::any_of(context.strips.begin(), context.strips.end(),
                       [](const channel_strip& s) { return s.isDirty(); });
}

void channel_edit_view::draw(CDrawContext* context_) {
    if (context_) {
        VST::Controls::clip_scope clip(context_, size_);
        platform::gui::offset_scope corner(context_, CPoint(size_.left, size_.top));
        const CRect area(0, 0, getWidth(), getHeight());
        if (CBitmap* ground = getBackground()) ground->draw(context_, area, background_origin_);
        scroll_bar.draw(context_);
        for (channel_strip& s : context.strips) {
            const CRect& r = s.getViewSize();
            if (r.right >= 0 && r.left < getWidth()) s.draw(context_);
        }
    }
    setDirty(false);
}

CMouseEventResult channel_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture != 0 || scroll_bar.hitTest(p, buttons)) {
        ++scroll_capture;
        return scroll_bar.onMouseDown(p, buttons);
    }
    return kMouseEventNotHandled;
}

CMouseEventResult channel_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture != 0) return scroll_bar.onMouseMoved(p, buttons);
    return kMouseEventNotHandled;
}

CMouseEventResult channel_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture == 0) return kMouseEventNotHandled;
    scroll_capture = 0;
    return scroll_bar.onMouseUp(p, buttons);
}

bool channel_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    scroll_bar.info.set_position(VST::Controls::saturating_sub(scroll_bar.info.position, int64_t(pixels)));
    relayout();
    return true;
}

void channel_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    context.frame = frame;
    for (channel_strip& s : context.strips) s.setParentFrame(frame);
}

void channel_edit_view::update(CDrawContext* context_) {
    for (channel_strip& s : context.strips) s.update(context_);
    scroll_bar.update(context_);
}

} // namespace VST::quendel
