#include "editor/effects/dsp_fx_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "controls/clip_scope.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace VST::quendel {

namespace {

using platform::gui::kControl;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotHandled;
using platform::gui::kShift;

// The scroll record needs a page of at least one position.
int64_t page_of(const CRect& size) { return std::max<int64_t>(size.height(), 1); }

} // namespace

void dsp_fx_module_listener::valueChanged(CDrawContext*, platform::gui::CControl*) {
    if (owner) owner->layout_views();
}

dsp_fx_module_edit_view::dsp_fx_module_edit_view(const CRect& size, CBitmap* background,
                                                 const CPoint& background_origin, uint32_t style,
                                                 const fx_view_context& context, const fx_scroll_bar_setup& bar)
    : CVSTControl(size, nullptr, 0, background), views(context),
      scroll_bar(bar.rect, bar.listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                 false, bar.style, 0, 0, page_of(size), page_of(size), 0, bar.cap_width, bar.cap_height,
                 handle_origin),
      drop_before(views.views().end()), drop_after(views.views().end()), pressed_node(views.views().end()),
      background_origin_(background_origin) {
    this->style = style;
    scroll_bar.setParentView(this);
    views.set_parent_view(this);
}

dsp_fx_module_edit_view::~dsp_fx_module_edit_view() {
    // The bar goes first, then the views; the chain is not touched.
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
}

// ---- the editor's calls --------------------------------------------------------------------------

void dsp_fx_module_edit_view::clear_focus() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
}

void dsp_fx_module_edit_view::focus_list() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
}

void dsp_fx_module_edit_view::reset_press_state() {
    const node_iterator none = views.views().end();
    anchor_view = nullptr;
    drop_before = drop_after = none;
    pressed_view = nullptr;
    pressed_node = none;
    mouse_view = nullptr;
    mouse_view_active = 0;
    dragging = false;
    deselect_on_release = false;
    drag_target = nullptr;
    scroll_direction = 0;
}

void dsp_fx_module_edit_view::set_modules(dsp::sampler::dsp_fx_chain* chain, const automation_item& address,
                                          uint8_t flag) {
    clear_focus();
    modules = chain;
    address_ = address;
    flag_ = flag;
    reset_press_state();
    try {
        views.build(chain, address, flag);
    } catch (...) {
        // What was built before the error is shown in its place.
        layout_views();
        setDirty(true);
        throw;
    }
    layout_views();
    setDirty(true);
}

void dsp_fx_module_edit_view::clear_modules() {
    clear_focus();
    modules = nullptr;
    reset_press_state();
    views.build(nullptr, automation_item(), 0);
    scroll_bar.info.set_position(0);
    scroll_bar.info.set_end(page_of(size_));
    setDirty(true);
}

void dsp_fx_module_edit_view::refresh_views() {
    follow_chain();
    views.refresh_all();
}

void dsp_fx_module_edit_view::layout_views() {
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_end(std::max<int64_t>(views.total_height(), page_of(size_)));
    views.stack_views(-info.position);
    setDirty(true);
}

void dsp_fx_module_edit_view::clamp_scroll() {
    follow_chain();
    VST::Controls::slider_info& info = scroll_bar.info;
    const int64_t end = std::max<int64_t>(views.total_height(), page_of(size_));
    info.set_position(std::max(info.first_position, std::min(end, info.position_count - 1)));
    layout_views();
}

// ---- following the chain -----------------------------------------------------------------------

bool dsp_fx_module_edit_view::follow_chain() {
    if (!modules || modules->get_structure_count() == views.get_built_count()) return false;
    rebuild_logging();
    return true;
}

void dsp_fx_module_edit_view::rebuild_logging() {
    reset_press_state();
    try {
        views.build(modules, address_, flag_);
    } catch (const err::exception& e) {
        err::log(std::string("dsp_fx_module_edit_view: an effect view could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        err::log(std::string("dsp_fx_module_edit_view: an effect view could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    }
    layout_views();
    setDirty(true);
}

// ---- drawing and polling -----------------------------------------------------------------------

bool dsp_fx_module_edit_view::in_view(const module_fx_edit_view& v) const {
    const CRect& r = v.getViewSize();
    return r.bottom >= 0 && r.top < getHeight();
}

module_fx_edit_view* dsp_fx_module_edit_view::view_at(node_iterator it) const {
    return it == const_cast<fx_edit_view_list&>(views).views().end() ? nullptr : &*it;
}

// The toolkit's const poll may rebuild the views and clears their modules' changed flags.
bool dsp_fx_module_edit_view::isDirty() const { return const_cast<dsp_fx_module_edit_view*>(this)->poll(); }

bool dsp_fx_module_edit_view::poll() {
    follow_chain();
    // Every view in sight is asked: each clears its module's flag and re-reads its controls.
    bool views_dirty = false;
    for (module_fx_edit_view& v : views.views())
        if (in_view(v) && v.isDirty()) views_dirty = true;
    // A view folded or unfolded and not yet resized.
    if (views.current_height() != views.total_height()) setDirty(true);
    return CVSTControl::isDirty() || scroll_bar.isDirty() || views_dirty;
}

void dsp_fx_module_edit_view::draw(CDrawContext* context) {
    follow_chain();
    if (isDirty()) layout_views();
    if (context) {
        VST::Controls::clip_scope clip(context, size_);
        platform::gui::offset_scope corner(context, CPoint(size_.left, size_.top));
        const CRect area(0, 0, getWidth(), getHeight());
        if (CBitmap* ground = getBackground()) ground->draw(context, area, background_origin_);
        scroll_bar.draw(context);
        for (module_fx_edit_view& v : views.views())
            if (in_view(v)) v.draw(context);
        const module_fx_edit_view* before = view_at(drop_before);
        const module_fx_edit_view* after = before ? nullptr : view_at(drop_after);
        if (before || after) {
            const CCoord edge = before ? before->getViewSize().top : after->getViewSize().bottom;
            context->setFillColor(drop_marker_colour);
            context->fillRect(CRect(0, edge - 1, 306, edge + 1));
        }
    }
    setDirty(false);
}

// ---- mouse ---------------------------------------------------------------------------------------

void dsp_fx_module_edit_view::select_range(module_fx_edit_view* anchor, module_fx_edit_view* pressed) {
    module_fx_edit_view* last = nullptr;
    for (module_fx_edit_view& v : views.views()) {
        if (!last) {
            if (&v == anchor) last = pressed;
            else if (&v == pressed) last = anchor;
            else continue;
        }
        v.set_selected(true);
        if (&v == last) break;
    }
}

CMouseEventResult dsp_fx_module_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    follow_chain();
    CPoint p = relative(where);
    if (scroll_capture != 0 || scroll_bar.hitTest(p, buttons)) {
        ++scroll_capture;
        return scroll_bar.onMouseDown(p, buttons);
    }
    const node_iterator hit = views.find_view_at(p);
    if (hit == views.views().end()) {
        pressed_view = nullptr;
        pressed_node = hit;
        focus_list();
        return kMouseEventNotHandled;
    }
    pressed_view = &*hit;
    pressed_node = hit;
    if (pressed_view->hit_child(p)) {
        module_fx_edit_view* view = pressed_view;
        platform::gui::reference_hold hold(view);
        const CMouseEventResult result = view->onMouseDown(p, buttons);
        if (result != kMouseEventHandled) return result;
        mouse_view = view;
        mouse_view_active = 1;
        return kMouseEventHandled;
    }
    // The title strip or the background: selection, and the start of a drag.
    focus_list();
    deselect_on_release = false;
    if (buttons & kShift) {
        if (anchor_view) {
            if (anchor_view != pressed_view) select_range(anchor_view, pressed_view);
        } else {
            views.deselect_all();
            pressed_view->set_selected(true);
            anchor_view = pressed_view;
        }
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kControl) {
        pressed_view->set_selected(!pressed_view->is_selected());
        anchor_view = pressed_view;
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (views.count_selected() < 2 && pressed_view->is_selected()) {
        deselect_on_release = true;
    } else {
        views.deselect_all();
        pressed_view->set_selected(true);
    }
    anchor_view = pressed_view;
    last_point = p;
    drop_before = drop_after = views.views().end();
    dragging = true;
    setDirty(true);
    return onMouseMoved(where, buttons);
}

CMouseEventResult dsp_fx_module_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    // A rebuild ends the press: nothing below reaches a view it had.
    follow_chain();
    CPoint p = relative(where);
    if (scroll_capture != 0) return scroll_bar.onMouseMoved(p, buttons);
    if (mouse_view && mouse_view_active) {
        platform::gui::reference_hold hold(mouse_view);
        return mouse_view->onMouseMoved(p, buttons);
    }
    if (!dragging) return kMouseEventNotHandled;
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (p.y < 0)
        start_auto_scroll(1);
    else if (p.y >= getHeight())
        start_auto_scroll(2);
    else
        scroll_direction = 0;
    update_drop_target(p);
    return kMouseEventHandled;
}

void dsp_fx_module_edit_view::start_auto_scroll(int32_t direction) {
    if (scroll_direction == direction) return;
    scroll_direction = direction;
    scroll_time = platform::gui::current_ticks();
}

void dsp_fx_module_edit_view::update_drop_target(const CPoint& point) {
    if (!dragging || !pressed_view) return;
    if (point == last_point && scroll_direction == 0) return;
    fx_view_nodes& list = views.views();
    node_iterator target = views.find_view_at(point);
    if (target == list.end()) {
        if (list.empty()) return;
        target = point.y < pressed_view->get_center() ? list.begin() : node_iterator(list.last_node());
    }
    if (&*target == pressed_view) {
        drop_before = drop_after = list.end();
    } else {
        if (target->get_center() < pressed_view->get_center()) {
            drop_before = target;
            drop_after = list.end();
        } else {
            drop_before = list.end();
            drop_after = target;
        }
        // The press became a move.
        deselect_on_release = false;
    }
    setDirty(true);
    last_point = point;
}

void dsp_fx_module_edit_view::drop_module(node_iterator target, bool after) {
    if (!modules || pressed_node == views.views().end()) return;
    const int32_t moving_id = pressed_node->get_chain_node()->get()->get_id();
    const int32_t target_id = target->get_chain_node()->get()->get_id();
    const dsp::sampler::dsp_fx_chain::move_outcome outcome = modules->move_module(moving_id, target_id, after);
    if (outcome.moved && outcome.count_before == views.get_built_count()) {
        // Only this move happened since the views were built: the list mirrors it.
        node_iterator before = target;
        if (after) ++before;
        views.views().splice(before, views.views(), pressed_node);
        views.set_built_count(outcome.count_after);
        return;
    }
    // Refused, or the chain changed meanwhile: the views follow the chain as it is.
    rebuild_logging();
}

CMouseEventResult dsp_fx_module_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    follow_chain();
    CPoint p = relative(where);
    if (scroll_capture != 0) {
        scroll_capture = 0;
        return scroll_bar.onMouseUp(p, buttons);
    }
    if (mouse_view && mouse_view_active) {
        mouse_view_active = 0;
        platform::gui::reference_hold hold(mouse_view);
        return mouse_view->onMouseUp(p, buttons);
    }
    if (!dragging) return kMouseEventNotHandled;
    if (view_at(drop_before))
        drop_module(drop_before, false);
    else if (view_at(drop_after))
        drop_module(drop_after, true);
    if (deselect_on_release && pressed_view) {
        pressed_view->set_selected(false);
        anchor_view = nullptr;
    }
    drop_before = drop_after = views.views().end();
    scroll_direction = 0;
    layout_views();
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

bool dsp_fx_module_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    follow_chain();
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    scroll_bar.info.set_position(VST::Controls::saturating_sub(scroll_bar.info.position, int64_t(pixels)));
    layout_views();
    return true;
}

// ---- file drags ------------------------------------------------------------------------------

platform::gui::CView* dsp_fx_module_edit_view::drag_target_at(const CPoint& point) {
    if (scroll_bar.hitTest(point, -1)) return &scroll_bar;
    const node_iterator hit = views.find_view_at(point);
    return hit == views.views().end() ? nullptr : &*hit;
}

void dsp_fx_module_edit_view::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                          const CPoint& where) {
    follow_chain();
    const CPoint p = relative(where);
    if (p.y < drag_scroll_zone)
        start_auto_scroll(1);
    else if (p.y >= getHeight() - drag_scroll_zone)
        start_auto_scroll(2);
    else
        scroll_direction = 0;
    if (platform::gui::CView* target = drag_target_at(p)) {
        target->onDragEnter(context, drag, p);
        drag_target = target;
    }
}

void dsp_fx_module_edit_view::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                         const CPoint& where) {
    follow_chain();
    const CPoint p = relative(where);
    if (p.y < drag_scroll_zone)
        start_auto_scroll(1);
    else if (p.y >= getHeight() - drag_scroll_zone)
        start_auto_scroll(2);
    else
        scroll_direction = 0;
    platform::gui::CView* target = drag_target_at(p);
    if (target == drag_target) {
        if (target) target->onDragMove(context, drag, p);
        return;
    }
    if (drag_target) drag_target->onDragLeave(context, drag, p);
    if (target) target->onDragEnter(context, drag, p);
    drag_target = target;
}

void dsp_fx_module_edit_view::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                          const CPoint& where) {
    follow_chain();
    if (drag_target) drag_target->onDragLeave(context, drag, relative(where));
    drag_target = nullptr;
    scroll_direction = 0;
}

bool dsp_fx_module_edit_view::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) {
    follow_chain();
    scroll_direction = 0;
    const CPoint p = relative(where);
    platform::gui::CView* target = drag_target_at(p);
    if (drag_target && target != drag_target) drag_target->onDragLeave(context, drag, p);
    drag_target = nullptr;
    if (!target) return false;
    platform::gui::reference_hold hold(target);
    const bool taken = target->onDrop(context, drag, p);
    target->onDragLeave(context, drag, p);
    return taken;
}

// ---- tree and update -------------------------------------------------------------------------

void dsp_fx_module_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    views.set_parent_frame(frame);
}

void dsp_fx_module_edit_view::update(CDrawContext* context) {
    follow_chain();
    views.update_all(context);
    scroll_bar.update(context);
    if (scroll_direction == 0) return;
    // Milliseconds wrap in 32 bits; a clock that went back counts as no time.
    const int32_t elapsed = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(scroll_time));
    if (elapsed <= auto_scroll_ms) return;
    const int32_t steps = elapsed / auto_scroll_ms;
    scroll_time = int32_t(uint32_t(scroll_time) + uint32_t(steps * auto_scroll_ms));
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(scroll_direction == 1 ? VST::Controls::saturating_sub(info.position, steps)
                                            : VST::Controls::saturating_add(info.position, steps));
    layout_views();
    update_drop_target(last_point);
    setDirty(true);
}

} // namespace VST::quendel
