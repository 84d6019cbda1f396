#include "gui/frame.h"

#include <algorithm>
#include <cstdlib>

#include "gui/control.h"
#include "gui/gui_editor.h"

namespace platform::gui {

namespace {

constexpr int32_t button_bits = kLButton | kMButton | kRButton;
constexpr int32_t modifier_bits = kShift | kCommand | kAlt | kControl;
constexpr int32_t double_click_ms = 500;
constexpr CCoord double_click_distance = 4;

// A frame point in the coordinates the view's handlers take (its parent's).
CPoint to_view(const CView* view, const CPoint& where) {
    const CPoint origin = view->getFrameOrigin();
    return CPoint(where.x - origin.x, where.y - origin.y);
}

bool is_arrow(const VstKeyCode& key) { return key.virt >= VKEY_LEFT && key.virt <= VKEY_DOWN; }

// Overlapping rectangles become their bounding box, so no pixel is in two of them.
void merge_overlaps(std::vector<CRect>& rects) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                if (intersection(rects[i], rects[j]).isEmpty()) continue;
                rects[i] = bounding_rect({rects[i], rects[j]});
                rects.erase(rects.begin() + std::ptrdiff_t(j));
                merged = true;
                break;
            }
    }
}

// The most rectangles the pending region keeps; past it they become their bounding box.
constexpr std::size_t pending_rect_limit = 64;

// Adds r to the pending region unless a rectangle there covers it already, dropping those it
// covers: a view invalidated again and again before the next pass (a list rebuilt many times
// over) keeps no more than its place.
void add_pending(std::vector<CRect>& pending, const CRect& r) {
    if (r.isEmpty()) return;
    for (const CRect& p : pending)
        if (intersection(r, p) == r) return;
    pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const CRect& p) { return intersection(p, r) == p; }),
                  pending.end());
    if (pending.size() >= pending_rect_limit) {
        const CRect all = bounding_rect({bounding_rect(pending), r});
        pending.assign(1, all);
        return;
    }
    pending.push_back(r);
}

} // namespace

class CFrame::dispatch_guard {
public:
    explicit dispatch_guard(CFrame* frame) : frame_(frame) { frame_->remember(); }
    ~dispatch_guard() { frame_->forget(); }
    dispatch_guard(const dispatch_guard&) = delete;
    dispatch_guard& operator=(const dispatch_guard&) = delete;

private:
    CFrame* frame_;
};

CFrame::CFrame(const CRect& size, void* parent, AEffGUIEditor* editor)
    : CFrame(size, make_window_port(parent, size.width(), size.height()), editor) {}

CFrame::CFrame(const CRect& size, std::unique_ptr<window_port> port, AEffGUIEditor* editor)
    : CViewContainer(CRect(0, 0, size.width(), size.height()), this), editor_(editor), port_(std::move(port)) {
    invalid_.push_back(size_);
    if (port_) port_->attach(this);
}

CFrame::~CFrame() {
    // Tracked views first: the children they may sit in go with release_children.
    set_tracked(focus_, nullptr);
    set_tracked(hover_, nullptr);
    set_tracked(drag_target_, nullptr);
    set_tracked(last_mouse_control_, nullptr);
    release_children();
}

void CFrame::close() {
    // The port object stays until the frame goes (a handler still running may hold its
    // surface); a port for a display lets go of its windows and connection now.
    if (closed_) return;
    if (keyboard_taken_ && port_) port_->take_keyboard(false);
    keyboard_taken_ = false;
    closed_ = true;
    invalid_.clear();
    if (port_) port_->close();
}

bool CFrame::setSize(CCoord width, CCoord height) {
    if (width <= 0 || height <= 0) return false;
    size_ = CRect(0, 0, width, height);
    mouseable_ = size_;
    if (port_ && !closed_) port_->resize(width, height);
    invalid_.assign(1, size_);
    return true;
}

void CFrame::set_tracked(CView*& slot, CView* view) {
    if (slot == view) return;
    if (view) view->remember();
    CView* old = slot;
    slot = view;
    if (old) old->forget();
}

bool CFrame::in_tree(const CView* view) const {
    for (const CView* v = view; v; v = v->getParentView())
        if (v == this) return true;
    return false;
}

void CFrame::onViewDetached() {
    for (CView** slot : {&hover_, &drag_target_, &last_mouse_control_, &focus_})
        if (*slot && !in_tree(*slot)) set_tracked(*slot, nullptr);
    sync_keyboard();
}

void CFrame::sync_keyboard() {
    const bool typing = focus_ && focus_->takesTyping();
    if (typing == keyboard_taken_ || closed_ || !port_) return;
    keyboard_taken_ = typing;
    port_->take_keyboard(typing);
}

void CFrame::setFocusView(CView* view) {
    if (focus_moving_ || view == focus_) return;
    dispatch_guard guard(this);
    focus_moving_ = true;
    struct moving_flag {
        bool& flag;
        ~moving_flag() { flag = false; }
    } moving{focus_moving_};
    CView* old = focus_;
    if (old) old->remember();
    set_tracked(focus_, view);
    if (old) {
        old->looseFocus();
        old->forget();
    }
    if (focus_) {
        CView* now = focus_;
        now->remember();
        now->takeFocus();
        now->forget();
    }
    sync_keyboard();
}

int32_t CFrame::getCurrentMouseButtons() {
    if (closed_ || !port_) return 0;
    const pointer_state state = port_->query_pointer();
    pointer_ = state.where;
    // A port that knows the keys held now answers them; otherwise those of the last event count.
    const int32_t modifiers = state.has_modifiers ? state.buttons : last_buttons_;
    return (state.buttons & button_bits) | (modifiers & modifier_bits);
}

void CFrame::setCursor(CCursorType cursor) {
    cursor_ = cursor;
    if (port_ && !closed_) port_->set_cursor(cursor);
}

void CFrame::beginEdit(CControl* control) {
    if (editor_) editor_->beginEdit(control);
}

void CFrame::endEdit(CControl* control) {
    if (editor_) editor_->endEdit(control);
}

void CFrame::invalidRect(const CRect& rect) {
    if (closed_) return;
    add_pending(invalid_, intersection(rect, size_));
}

void CFrame::collect_dirty(CView* view, const CPoint& origin, held_views& dirty) {
    if (!view->isVisible()) return;
    // Left out of the update while hidden and shown since: brought up to date before it draws.
    CViewContainer::catch_up(view, context());
    if (view != this && view->isDirty()) {
        CRect r = view->getViewSize();
        add_pending(invalid_, intersection(r.offset(origin.x, origin.y), size_));
        dirty.add(view);
    }
    if (!view->isContainer()) return;
    auto* container = static_cast<CViewContainer*>(view);
    const CPoint inner(origin.x + (view == this ? 0 : view->getViewSize().left),
                       origin.y + (view == this ? 0 : view->getViewSize().top));
    // isDirty may poll a model that changes the tree: walk a held copy of the list.
    held_views children;
    for (CView* child : container->visible_children()) children.add(child);
    for (CView* child : children.views()) collect_dirty(child, inner, dirty);
}

void CFrame::idle() {
    if (in_pass_ || closed_) return;
    dispatch_guard guard(this);
    // A view that throws ends the pass; the next one still runs.
    struct pass_flag {
        bool& flag;
        ~pass_flag() { flag = false; }
    } pass{in_pass_};
    in_pass_ = true;
    // A field that stopped editing without a focus change lets the keyboard go here.
    sync_keyboard();
    update(context());
    if (closed_) return;
    held_views dirty;
    collect_dirty(this, CPoint(), dirty);
    if (isDirty()) add_pending(invalid_, size_);

    std::vector<CRect> region;
    region.swap(invalid_);
    region.erase(std::remove_if(region.begin(), region.end(), [](const CRect& r) { return r.isEmpty(); }),
                 region.end());
    merge_overlaps(region);
    if (CDrawContext* ctx = context(); ctx && !region.empty()) {
        ctx->remember();
        struct release {
            CDrawContext* context;
            ~release() { context->forget(); }
        } hold{ctx};
        ctx->setOffset(CPoint());
        ctx->resetClipRect();
        draw_region(ctx, region);
    }
    // Clears what was found dirty, not what a drawing marked for the next pass.
    for (CView* v : dirty.views()) v->setDirty(false);
    setDirty(false);
    if (port_ && !closed_)
        for (const CRect& r : region) port_->show(r);
}

void CFrame::doIdleStuff() {
    if (closed_ || !port_) return;
    dispatch_guard guard(this);
    port_->pump_events(*this);
    idle();
    if (port_ && !closed_) port_->flush();
}

CView* CFrame::viewUnder(const CPoint& where) const {
    const CViewContainer* container = this;
    CPoint local = where;
    CView* found = nullptr;
    for (;;) {
        CView* hit = nullptr;
        for (auto it = container->children_.rbegin(); it != container->children_.rend(); ++it) {
            CView* v = *it;
            if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, -1)) {
                hit = v;
                break;
            }
        }
        if (!hit) return found;
        found = hit;
        if (!hit->isContainer()) return found;
        container = static_cast<const CViewContainer*>(hit);
        local = CPoint(local.x - hit->getViewSize().left, local.y - hit->getViewSize().top);
    }
}

void CFrame::notePress(CView* view) {
    if (press_noted_) return;  // the innermost view reports first
    if (!dynamic_cast<CControl*>(view)) return;
    press_noted_ = true;
    set_tracked(last_mouse_control_, view);
}

CMouseEventResult CFrame::dispatchMouseDown(const CPoint& where, int32_t buttons) {
    return dispatchMouseDown(where, buttons, getTicks());
}

CMouseEventResult CFrame::dispatchMouseDown(const CPoint& where, int32_t buttons, int32_t now) {
    if (closed_) return kMouseEventNotHandled;
    dispatch_guard guard(this);
    ++input_count_;
    const int32_t button = buttons & button_bits;
    const int32_t elapsed = ticks_between(previous_press_ticks_, now);
    const bool is_double = have_previous_press_ && button == previous_press_button_ && elapsed >= 0 &&
                           elapsed < double_click_ms &&
                           std::llabs(where.x - previous_press_where_.x) <= double_click_distance &&
                           std::llabs(where.y - previous_press_where_.y) <= double_click_distance;
    if (is_double) {
        buttons |= kDoubleClick;
        have_previous_press_ = false;
    } else {
        buttons &= ~kDoubleClick;
        have_previous_press_ = true;
        previous_press_ticks_ = now;
        previous_press_where_ = where;
        previous_press_button_ = button;
    }
    pointer_ = where;
    last_buttons_ = buttons;
    // A press while another gesture holds the capture starts a new gesture.
    release_capture();
    in_press_ = true;
    press_noted_ = false;
    press_buttons_ = buttons;
    CPoint p = where;
    const CMouseEventResult result = CViewContainer::onMouseDown(p, buttons);
    in_press_ = false;
    return result;
}

CMouseEventResult CFrame::dispatchMouseMoved(const CPoint& where, int32_t buttons) {
    if (closed_) return kMouseEventNotHandled;
    dispatch_guard guard(this);
    pointer_ = where;
    last_buttons_ = buttons;
    if (mouse_down_view_) {
        ++input_count_;
        CPoint p = where;
        return CViewContainer::onMouseMoved(p, buttons);
    }
    update_hover(where, buttons);
    if (!hover_) return kMouseEventNotHandled;
    CView* v = hover_;
    v->remember();
    CPoint p = to_view(v, where);
    const CMouseEventResult result = v->onMouseMoved(p, buttons);
    v->forget();
    return result;
}

template <class Leave, class Enter>
void CFrame::switch_target(CView*& slot, CView* now, Leave leave, Enter enter) {
    if (now == slot) return;
    CView* old = slot;
    if (old) old->remember();
    set_tracked(slot, now);
    if (old) {
        leave(old);
        old->forget();
    }
    // The leave handler may have moved the target again.
    if (slot && slot == now) {
        now->remember();
        enter(now);
        now->forget();
    }
}

void CFrame::update_hover(const CPoint& where, int32_t buttons) {
    switch_target(
        hover_, viewUnder(where),
        [&](CView* v) {
            CPoint p = to_view(v, where);
            v->onMouseExited(p, buttons);
        },
        [&](CView* v) {
            CPoint p = to_view(v, where);
            v->onMouseEntered(p, buttons);
        });
}

CMouseEventResult CFrame::dispatchMouseUp(const CPoint& where, int32_t buttons) {
    if (closed_) return kMouseEventNotHandled;
    dispatch_guard guard(this);
    ++input_count_;
    pointer_ = where;
    last_buttons_ = buttons;
    CPoint p = where;
    return CViewContainer::onMouseUp(p, buttons);
}

bool CFrame::dispatchWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    if (closed_) return false;
    dispatch_guard guard(this);
    // Not counted: what a turn edits reaches the owner through its controls' values and its
    // views' messages; the rest of turns scroll.
    pointer_ = where;
    last_buttons_ = buttons;
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::dispatchKeyDown(VstKeyCode& key) {
    if (closed_) return -1;
    dispatch_guard guard(this);
    int32_t result = -1;
    if (focus_) {
        CView* v = focus_;
        v->remember();
        result = v->onKeyDown(key);
        v->forget();
    }
    if (result == -1 && is_arrow(key) && last_mouse_control_ && in_tree(last_mouse_control_) &&
        last_mouse_control_->isVisible()) {
        auto* control = static_cast<CControl*>(last_mouse_control_);
        control->remember();
        result = control->onArrowKey(key);
        control->forget();
    }
    // A key the typing or the arrow-key control took edits through its control's value; one
    // that none took goes on to the owner's commands, which may edit anything.
    if (result == -1) ++input_count_;
    return result;
}

int32_t CFrame::dispatchKeyUp(VstKeyCode& key) {
    if (closed_ || !focus_) return -1;
    dispatch_guard guard(this);
    CView* v = focus_;
    v->remember();
    const int32_t result = v->onKeyUp(key);
    v->forget();
    return result;
}

void CFrame::update_drag_target(CDragContainer* drag, const CPoint& where) {
    switch_target(
        drag_target_, viewUnder(where), [&](CView* v) { v->onDragLeave(context(), drag, to_view(v, where)); },
        [&](CView* v) { v->onDragEnter(context(), drag, to_view(v, where)); });
}

void CFrame::dispatchDragEnter(CDragContainer* drag, const CPoint& where) {
    if (closed_ || !drag) return;
    dispatch_guard guard(this);
    pointer_ = where;
    set_tracked(drag_target_, nullptr);
    update_drag_target(drag, where);
}

void CFrame::dispatchDragMove(CDragContainer* drag, const CPoint& where) {
    if (closed_ || !drag) return;
    dispatch_guard guard(this);
    pointer_ = where;
    update_drag_target(drag, where);
    if (!drag_target_) return;
    CView* v = drag_target_;
    v->remember();
    v->onDragMove(context(), drag, to_view(v, where));
    v->forget();
}

void CFrame::dispatchDragLeave(CDragContainer* drag, const CPoint& where) {
    if (closed_ || !drag || !drag_target_) return;
    dispatch_guard guard(this);
    CView* v = drag_target_;
    v->remember();
    set_tracked(drag_target_, nullptr);
    v->onDragLeave(context(), drag, to_view(v, where));
    v->forget();
}

bool CFrame::dispatchDrop(CDragContainer* drag, const CPoint& where) {
    if (closed_ || !drag) return false;
    dispatch_guard guard(this);
    ++input_count_;
    pointer_ = where;
    update_drag_target(drag, where);
    if (!drag_target_) return false;
    CView* v = drag_target_;
    v->remember();
    set_tracked(drag_target_, nullptr);
    const bool taken = v->onDrop(context(), drag, to_view(v, where));
    v->forget();
    return taken;
}

} // namespace platform::gui
