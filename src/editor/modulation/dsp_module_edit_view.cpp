#include "editor/modulation/dsp_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/clip_scope.h"
#include "gui/draw_context.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::gui::kMouseEventNotHandled;

// The scroll record needs a page of at least one position.
int64_t rack_page_of(const CRect& size) { return std::max<int64_t>(size.height(), 1); }

// The drawing offset moved to the rack's corner for the length of a scope.
class rack_corner_offset {
public:
    rack_corner_offset(CDrawContext* context, const CPoint& corner) : context_(context), saved_(context->getOffset()) {
        context_->setOffset(CPoint(saved_.x + corner.x, saved_.y + corner.y));
    }
    ~rack_corner_offset() { context_->setOffset(saved_); }
    rack_corner_offset(const rack_corner_offset&) = delete;
    rack_corner_offset& operator=(const rack_corner_offset&) = delete;

private:
    CDrawContext* context_;
    CPoint saved_;
};

} // namespace

const std::array<uint32_t, module_view_bitmap_count> module_view_bitmap_numbers{
    48,  49,  51,  52,  58,  59,  60,  61,  62,  0,    // 0 to 9
    63,  64,  65,  66,  67,  53,  72,  71,  68,  69,   // 10 to 19
    77,  78,  74,  54,  50,  55,  73,  70,  75,  57,   // 20 to 29
    123, 76,  80,  81,  82,  0,   83,  87,  88,  89,   // 30 to 39
    90,  91,  99,  100, 101, 102, 103, 104, 105, 106,  // 40 to 49
    109, 110, 113, 114, 115, 116, 117, 118, 119, 114,  // 50 to 59
    29,  124, 125, 126, 127, 128, 129, 130, 131, 132,  // 60 to 69
    40,  0,   67,                                      // 70 to 72
};

module_view_bitmaps make_module_view_bitmaps(VST::Controls::bitmap_cache* cache) {
    module_view_bitmaps b;
    b.cache = cache;
    std::copy(module_view_bitmap_numbers.begin(), module_view_bitmap_numbers.end(), b.numbers.begin());
    return b;
}

void module_view_release::operator()(VST::Controls::CVSTControl* view) const noexcept {
    if (view) view->forget();
}

void dsp_module_listener::valueChanged(CDrawContext*, CControl*) {
    if (rack) rack->update_layout();
}

dsp_module_edit_view::dsp_module_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                           uint32_t style_word, const module_view_parameters& parameters,
                                           const module_scroll_bar_setup& bar)
    : CVSTControl(size, nullptr, 0, background),
      context((build_view_member(view_member::child_context, "dsp_module_edit_view"), parameters)),
      scroll_bar((build_view_member(view_member::scroll_bar, "dsp_module_edit_view"), bar.rect), bar.listener,
                 tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset, false, bar.style, 0, 0,
                 rack_page_of(size), rack_page_of(size), 0, bar.cap_width, bar.cap_height, handle_origin),
      background_origin_(background_origin) {
    build_view_member(view_member::state, "dsp_module_edit_view");
    state.drop_before = state.drop_after = state.pressed_node = context.children.end();
    style = style_word;
    scroll_bar.setParentView(this);
    context.owner = this;
}

dsp_module_edit_view::~dsp_module_edit_view() {
    // The bar goes first, then the editors with the context.
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
}

bool dsp_module_edit_view::cursors_at_head() const {
    auto& self = const_cast<dsp_module_edit_view&>(*this);
    const node_iterator head = self.context.children.end();
    return state.drop_before == head && state.drop_after == head && state.pressed_node == head && !state.anchor &&
           !state.capture_view && !state.drag_child && !state.offscreen;
}

int64_t dsp_module_edit_view::page() const { return rack_page_of(size_); }

int64_t dsp_module_edit_view::total_height() const {
    int64_t total = 0;
    for (const VST::Controls::CVSTControl& v : context.children) total += int64_t(v.getHeight());
    return context.children.empty() ? 0 : total + 1;
}

void dsp_module_edit_view::update_layout() {
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(std::max(total_height(), page()));
    CCoord y = -info.position;
    for (VST::Controls::CVSTControl& v : context.children) {
        const CRect r = v.getViewSize();
        v.setViewSize(CRect(r.left, y, r.right, y + r.height()), false);
        y += r.height();
    }
    setDirty(true);
}

bool dsp_module_edit_view::isDirty() const {
    if (CVSTControl::isDirty() || scroll_bar.isDirty()) return true;
    return std::any_of(context.children.begin(), context.children.end(),
                       [](const VST::Controls::CVSTControl& v) { return v.isDirty(); });
}

void dsp_module_edit_view::draw(CDrawContext* context_) {
    if (context_) {
        VST::Controls::clip_scope clip(context_, size_);
        rack_corner_offset corner(context_, CPoint(size_.left, size_.top));
        const CRect area(0, 0, getWidth(), getHeight());
        if (CBitmap* ground = getBackground()) ground->draw(context_, area, background_origin_);
        scroll_bar.draw(context_);
        for (VST::Controls::CVSTControl& v : context.children) {
            const CRect& r = v.getViewSize();
            if (r.bottom >= 0 && r.top < getHeight()) v.draw(context_);
        }
    }
    setDirty(false);
}

CMouseEventResult dsp_module_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture != 0 || scroll_bar.hitTest(p, buttons)) {
        ++scroll_capture;
        return scroll_bar.onMouseDown(p, buttons);
    }
    return kMouseEventNotHandled;
}

CMouseEventResult dsp_module_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture != 0) return scroll_bar.onMouseMoved(p, buttons);
    return kMouseEventNotHandled;
}

CMouseEventResult dsp_module_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture == 0) return kMouseEventNotHandled;
    scroll_capture = 0;
    return scroll_bar.onMouseUp(p, buttons);
}

bool dsp_module_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    scroll_bar.info.set_position(VST::Controls::saturating_sub(scroll_bar.info.position, int64_t(pixels)));
    update_layout();
    return true;
}

void dsp_module_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    context.frame = frame;
    for (VST::Controls::CVSTControl& v : context.children) v.setParentFrame(frame);
}

void dsp_module_edit_view::update(CDrawContext* context_) {
    for (VST::Controls::CVSTControl& v : context.children) v.update(context_);
    scroll_bar.update(context_);
}

} // namespace VST::quendel
