#include "editor/modulation/dsp_modifier_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "controls/clip_scope.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "engine/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/draw_context.h"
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

int64_t modlist_page_of(const CRect& size) { return std::max<int64_t>(size.height(), 1); }

constexpr CColor modlist_offscreen_ground{0, 0, 0, 255};

} // namespace

void modifier_row_release::operator()(dsp_modifier_edit* row) const noexcept {
    if (row) row->forget();
}

dsp_modifier_edit_view::dsp_modifier_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                                               const modifier_row_args& row, const modifier_scroll_bar_setup& bar)
    : CVSTControl(size, nullptr, 0, background),
      scroll_bar(bar.rect, bar.listener, tag_scroll_bar, bar.background, bar.handle, nullptr, bar.background_offset,
                 false, bar.style, 0, 0, modlist_page_of(size), modlist_page_of(size), 0, bar.cap_width,
                 bar.cap_height, handle_origin),
      drop_before(rows.end()), drop_after(rows.end()), rack(row.rack), pressed_node(rows.end()), row_args(row),
      background_origin_(background_origin) {
    row_args.list = this;
    scroll_bar.setParentView(this);
}

dsp_modifier_edit_view::~dsp_modifier_edit_view() {
    if (offscreen) std::exchange(offscreen, nullptr)->forget();
    scroll_bar.setParentView(nullptr);
    scroll_bar.setParentFrame(nullptr);
    reset_press_state();
    while (!rows.empty()) rows.erase(rows.begin());
}

int64_t dsp_modifier_edit_view::page() const { return modlist_page_of(size_); }

bool dsp_modifier_edit_view::cursors_at_head() const {
    auto& self = const_cast<dsp_modifier_edit_view&>(*this);
    const node_iterator head = self.rows.end();
    return drop_before == head && drop_after == head && pressed_node == head && !anchor && !pressed_row &&
           !capture_row && !capture_active && !drag_child && !reorder_armed && !pending_deselect &&
           scroll_capture == 0 && scroll_direction == 0;
}

void dsp_modifier_edit_view::clear_focus() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
}

void dsp_modifier_edit_view::focus_list() {
    if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
}

void dsp_modifier_edit_view::reset_press_state() {
    const node_iterator none = rows.end();
    anchor = nullptr;
    drop_before = drop_after = none;
    pressed_row = nullptr;
    pressed_node = none;
    capture_row = nullptr;
    capture_active = false;
    scroll_capture = 0;
    reorder_armed = false;
    pending_deselect = false;
    drag_child = nullptr;
    scroll_direction = 0;
}

// ---- rows --------------------------------------------------------------------------------------

void dsp_modifier_edit_view::destroy_rows() {
    if (rows.empty()) return;
    ++generation;
    reset_press_state();
    while (!rows.empty()) rows.erase(rows.begin());
    // Whatever the frame still tracks of the rows (the focus, the last pressed control) lets go.
    if (platform::gui::CFrame* f = getFrame()) f->onViewDetached();
}

void dsp_modifier_edit_view::build(dsp::sampler::dsp_modifier_list* with_modifiers,
                                   dsp::sampler::dsp_module_list* with_modules, int32_t with_section) {
    destroy_rows();
    ++generation;
    modifiers = with_modifiers;
    modules = with_modules;
    section_id = with_section;
    built_count = modifiers ? modifiers->get_structure_count() : 0;
    if (!modifiers) return;
    modifier_row_args a = row_args;
    a.modules = modules;
    a.section_id = section_id;
    const CCoord step = a.rect.height();
    for (auto it = modifiers->begin(); it != modifiers->end(); ++it) {
        a.modifier = &*it;
        a.node = it.node();
        // Held until a node owns it, so that nothing half-built stays behind an error.
        modifier_row_holder row(new dsp_modifier_edit(a));
        row->setParentFrame(getFrame());
        row->setParentView(this);
        rows.push_back(std::move(row));
        a.rect.offset(0, step);
    }
}

void dsp_modifier_edit_view::layout_rows(CCoord origin) {
    CCoord y = origin;
    for (dsp_modifier_edit& r : rows) {
        const CRect& at = r.getViewSize();
        const CRect stacked(at.left, y, at.right, y + r.get_height());
        if (!(stacked == at)) r.setViewSize(stacked, true);
        y = stacked.bottom;
    }
}

int64_t dsp_modifier_edit_view::total_height() const {
    int64_t total = 1;
    for (const dsp_modifier_edit& r : rows) total += r.get_height();
    return total;
}

dsp_modifier_edit_view::node_iterator dsp_modifier_edit_view::find_at(const CPoint& where) {
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (it->hitTest(where, -1)) return it;
    return rows.end();
}

dsp_modifier_edit* dsp_modifier_edit_view::row_at(const CPoint& where) {
    follow_modifiers();
    const node_iterator it = find_at(where);
    return it == rows.end() ? nullptr : &*it;
}

dsp_modifier_edit* dsp_modifier_edit_view::row_at_node(node_iterator it) const {
    return it == const_cast<modifier_row_nodes&>(rows).end() ? nullptr : &*it;
}

bool dsp_modifier_edit_view::follow_modifiers() {
    if (!modifiers || modifiers->get_structure_count() == built_count) return false;
    rebuild_logging();
    return true;
}

void dsp_modifier_edit_view::rebuild_logging() {
    clear_focus();
    try {
        build(modifiers, modules, section_id);
    } catch (const err::exception& e) {
        err::log(std::string("dsp_modifier_edit_view: a routing row could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        err::log(std::string("dsp_modifier_edit_view: a routing row could not be built: ") + e.what(),
                 err::log_level_error, err::log_file_and_console);
    }
    update_layout();
}

// ---- the editor's calls --------------------------------------------------------------------------

void dsp_modifier_edit_view::set_modifiers(dsp::sampler::dsp_modifier_list* with_modifiers,
                                           dsp::sampler::dsp_module_list* with_modules, int32_t with_section) {
    clear_focus();
    reset_press_state();
    try {
        build(with_modifiers, with_modules, with_section);
    } catch (...) {
        update_layout();
        throw;
    }
    anchor = nullptr;
    update_layout();
    setDirty(true);
}

void dsp_modifier_edit_view::clear() {
    clear_focus();
    destroy_rows();
    reset_press_state();
    // No pointer into the layer stays: the layer may go once the list is cleared.
    modifiers = nullptr;
    modules = nullptr;
    built_count = 0;
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(info.first_position);
    info.set_end(page());
    setDirty(true);
}

void dsp_modifier_edit_view::update_layout() {
    VST::Controls::slider_info& info = scroll_bar.info;
    const int64_t end = std::max(total_height(), page());
    if (end != info.end_position) {
        info.set_end(end);
        setDirty(true);
    }
    layout_rows(-info.position);
    setDirty(true);
}

void dsp_modifier_edit_view::scroll_to_end() {
    follow_modifiers();
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(std::max(total_height(), page()));
    update_layout();
}

void dsp_modifier_edit_view::scroll_to_row(int32_t assignment_id) {
    follow_modifiers();
    for (dsp_modifier_edit& r : rows) {
        if (r.get_modifier()->get_id() != assignment_id) continue;
        VST::Controls::slider_info& info = scroll_bar.info;
        info.set_position(VST::Controls::saturating_add(info.position, r.getViewSize().top));
        update_layout();
        return;
    }
}

void dsp_modifier_edit_view::deselect_all_rows() {
    for (dsp_modifier_edit& r : rows) r.set_selected(false);
}

int32_t dsp_modifier_edit_view::count_selected() const {
    int32_t n = 0;
    for (const dsp_modifier_edit& r : rows)
        if (r.get_modifier()->is_selected()) ++n;
    return n;
}

// ---- drawing and polling -----------------------------------------------------------------------

bool dsp_modifier_edit_view::in_view(const dsp_modifier_edit& r) const {
    const CRect& at = r.getViewSize();
    return at.bottom >= 0 && at.top < getHeight();
}

bool dsp_modifier_edit_view::isDirty() const {
    auto& self = const_cast<dsp_modifier_edit_view&>(*this);
    self.follow_modifiers();
    bool rows_dirty = false;
    for (dsp_modifier_edit& r : self.rows)
        if (in_view(r) && r.isDirty()) rows_dirty = true;
    return CVSTControl::isDirty() || self.scroll_bar.isDirty() || rows_dirty;
}

void dsp_modifier_edit_view::draw(CDrawContext* context) {
    follow_modifiers();
    if (!offscreen) offscreen = new platform::gui::COffscreenContext(getWidth(), getHeight(), modlist_offscreen_ground);
    if (offscreen->hasPixels()) {
        offscreen->setOffset(CPoint());
        offscreen->resetClipRect();
        draw_content(offscreen);
        if (context) offscreen->copyFrom(context, size_);
    } else if (context) {
        VST::Controls::clip_scope clip(context, size_);
        platform::gui::offset_scope corner(context, CPoint(size_.left, size_.top));
        draw_content(context);
    }
    setDirty(false);
}

void dsp_modifier_edit_view::draw_content(CDrawContext* context) {
    const CRect area(0, 0, getWidth(), getHeight());
    if (CBitmap* ground = getBackground()) ground->draw(context, area, background_origin_);
    scroll_bar.draw(context);
    for (dsp_modifier_edit& r : rows) {
        if (!in_view(r)) continue;
        platform::gui::reference_hold hold(&r);
        r.draw(context);
    }
    const dsp_modifier_edit* before = row_at_node(drop_before);
    const dsp_modifier_edit* after = before ? nullptr : row_at_node(drop_after);
    if (before || after) {
        const CCoord edge = before ? before->getViewSize().top : after->getViewSize().bottom;
        context->setFillColor(drop_marker_colour);
        context->fillRect(CRect(0, edge - 1, drop_marker_width, edge + 1));
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

bool dsp_modifier_edit_view::option_open_feeding_module() {
    sampler_engine* engine = row_args.engine;
    if (!engine) return false;
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
    return layer && (layer->get_view_options() & dsp::sampler::layer_audio::view_open_feeding_module) != 0;
}

void dsp_modifier_edit_view::select_range(dsp_modifier_edit* from, dsp_modifier_edit* to) {
    dsp_modifier_edit* last = nullptr;
    for (dsp_modifier_edit& r : rows) {
        if (!last) {
            if (&r == from)
                last = to;
            else if (&r == to)
                last = from;
            else
                continue;
        }
        r.set_selected(true);
        if (&r == last) break;
    }
}

CMouseEventResult dsp_modifier_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    follow_modifiers();
    CPoint p = relative(where);
    if (scroll_capture != 0 || scroll_bar.hitTest(p, -1)) {
        ++scroll_capture;
        return scroll_bar.onMouseDown(p, buttons);
    }
    const node_iterator hit = find_at(p);
    pressed_node = hit;
    if (hit == rows.end()) {
        pressed_row = nullptr;
        focus_list();
        return kMouseEventNotHandled;
    }
    pressed_row = &*hit;
    if (pressed_row->hit_child(p)) {
        dsp_modifier_edit* row = pressed_row;
        platform::gui::reference_hold hold(row);
        const uint64_t walk = generation;
        const CMouseEventResult result = row->onMouseDown(p, buttons);
        // A menu's choice may have had the rows rebuilt: only a row still listed captures.
        if (result == kMouseEventHandled && generation == walk) {
            capture_row = row;
            capture_active = true;
        }
        return result;
    }
    focus_list();
    pending_deselect = false;
    if (buttons & kShift) {
        if (!anchor) {
            deselect_all_rows();
            pressed_row->set_selected(true);
            anchor = pressed_row;
        } else if (anchor != pressed_row) {
            select_range(anchor, pressed_row);
        }
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kControl) {
        pressed_row->set_selected(!pressed_row->get_modifier()->is_selected());
        anchor = pressed_row;
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const bool open_feeding = option_open_feeding_module();
    if (count_selected() >= 2) {
        deselect_all_rows();
        if (rack) {
            rack->deselect_all_modules();
            if (open_feeding) rack->fold_all_modules();
        }
        pressed_row->set_selected(true);
    } else if (pressed_row->get_modifier()->is_selected()) {
        pending_deselect = true;
    } else {
        deselect_all_rows();
        if (rack && open_feeding) {
            rack->fold_all_modules();
            rack->deselect_all_modules();
        }
        pressed_row->set_selected(true);
    }
    anchor = pressed_row;
    last_point = p;
    drop_before = drop_after = rows.end();
    reorder_armed = true;
    setDirty(true);
    return onMouseMoved(where, buttons);
}

CMouseEventResult dsp_modifier_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    follow_modifiers();
    CPoint p = relative(where);
    if (scroll_capture != 0) return scroll_bar.onMouseMoved(p, buttons);
    if (capture_row && capture_active) {
        platform::gui::reference_hold hold(capture_row);
        return capture_row->onMouseMoved(p, buttons);
    }
    if (!reorder_armed) return kMouseEventNotHandled;
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (p.y < 0)
        set_auto_scroll(1);
    else if (p.y >= getHeight())
        set_auto_scroll(2);
    else
        set_auto_scroll(0);
    track_drop_target(p);
    return kMouseEventHandled;
}

void dsp_modifier_edit_view::set_auto_scroll(int32_t direction) {
    if (scroll_direction == direction) return;
    scroll_direction = direction;
    scroll_time = platform::gui::current_ticks();
}

void dsp_modifier_edit_view::track_drop_target(const CPoint& point) {
    if (!pressed_row) return;
    if (point == last_point && scroll_direction == 0) return;
    const node_iterator none = rows.end();
    const node_iterator hit = find_at(point);
    if (hit != none && &*hit != pressed_row) {
        if (hit->get_center() < pressed_row->get_center()) {
            drop_before = hit;
            drop_after = none;
        } else {
            drop_before = none;
            drop_after = hit;
        }
        pending_deselect = false;
        setDirty(true);
    } else if (hit != none) {
        drop_before = drop_after = none;
        setDirty(true);
    } else if (!rows.empty()) {
        if (point.y < pressed_row->get_center()) {
            if (rows.begin() != pressed_node) drop_before = rows.begin();
            drop_after = none;
        } else {
            const node_iterator last(rows.last_node());
            if (last != pressed_node) drop_after = last;
            drop_before = none;
        }
        setDirty(true);
    }
    last_point = point;
}

void dsp_modifier_edit_view::drop_row(node_iterator target, bool after) {
    if (pressed_node == rows.end() || !modifiers) return;
    const int32_t moving_id = pressed_node->get_modifier()->get_id();
    const int32_t target_id = target->get_modifier()->get_id();
    dsp::sampler::layer_audio::module_move outcome;
    bool reached = false;
    if (sampler_engine* engine = row_args.engine) {
        // The layer that holds the shown list relinks it under its lock as a writer.
        in_engine_section(*engine, [&] {
            dsp::sampler::layer_audio* layer = engine->get_project().get_selected_layer();
            if (!layer) return;
            dsp::sampler::keygroup* section = layer->find_section(section_id);
            if (!section || &section->modifiers() != modifiers) return;
            reached = true;
            outcome = after ? layer->move_section_modifier_after(section_id, moving_id, target_id)
                            : layer->move_section_modifier_before(section_id, moving_id, target_id);
        });
    }
    if (reached && outcome.moved && outcome.count_before == built_count) {
        if (outcome.count_after == outcome.count_before) return;
        // Only this move happened since the rows were built: the nodes mirror it.
        node_iterator before = target;
        if (after) ++before;
        rows.splice(before, rows, pressed_node);
        built_count = outcome.count_after;
        return;
    }
    // Refused, not reached, or the list changed meanwhile: the rows follow the layer as it is.
    rebuild_logging();
}

CMouseEventResult dsp_modifier_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    follow_modifiers();
    CPoint p = relative(where);
    if (scroll_capture != 0) {
        scroll_capture = 0;
        return scroll_bar.onMouseUp(p, buttons);
    }
    if (capture_row && capture_active) {
        capture_active = false;
        dsp_modifier_edit* row = std::exchange(capture_row, nullptr);
        platform::gui::reference_hold hold(row);
        return row->onMouseUp(p, buttons);
    }
    if (!reorder_armed) return kMouseEventNotHandled;
    if (row_at_node(drop_before))
        drop_row(drop_before, false);
    else if (row_at_node(drop_after))
        drop_row(drop_after, true);
    if (reorder_armed) {
        if (pending_deselect && pressed_row) {
            pressed_row->set_selected(false);
            anchor = nullptr;
        }
        drop_before = drop_after = rows.end();
        pending_deselect = false;
        reorder_armed = false;
    }
    // The press is over; the anchor stays for the next Shift click.
    pressed_row = nullptr;
    pressed_node = rows.end();
    set_auto_scroll(0);
    update_layout();
    invalid();
    return kMouseEventHandled;
}

bool dsp_modifier_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    follow_modifiers();
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    scroll_bar.info.set_position(VST::Controls::saturating_sub(scroll_bar.info.position, int64_t(pixels)));
    update_layout();
    return true;
}

// ---- file drags ------------------------------------------------------------------------------

void dsp_modifier_edit_view::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                         const CPoint& where) {
    follow_modifiers();
    const CPoint p = relative(where);
    set_auto_scroll(p.y < drag_scroll_zone ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    const node_iterator hit = find_at(p);
    drag_child = scroll_bar.hitTest(p, -1) ? static_cast<platform::gui::CView*>(&scroll_bar)
                 : hit == rows.end()       ? nullptr
                                           : &*hit;
    if (drag_child) {
        platform::gui::reference_hold hold(drag_child);
        drag_child->onDragEnter(context, drag, p);
    }
}

void dsp_modifier_edit_view::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                        const CPoint& where) {
    follow_modifiers();
    const CPoint p = relative(where);
    set_auto_scroll(p.y < drag_scroll_zone ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    const node_iterator hit = find_at(p);
    platform::gui::CView* child = scroll_bar.hitTest(p, -1) ? static_cast<platform::gui::CView*>(&scroll_bar)
                                  : hit == rows.end()       ? nullptr
                                                            : &*hit;
    if (child == drag_child) {
        if (child) {
            platform::gui::reference_hold hold(child);
            child->onDragMove(context, drag, p);
        }
        return;
    }
    if (drag_child) {
        platform::gui::reference_hold hold(drag_child);
        drag_child->onDragLeave(context, drag, p);
    }
    drag_child = child;
    if (child) {
        platform::gui::reference_hold hold(child);
        child->onDragEnter(context, drag, p);
    }
}

void dsp_modifier_edit_view::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                         const CPoint& where) {
    follow_modifiers();
    if (platform::gui::CView* child = std::exchange(drag_child, nullptr)) {
        platform::gui::reference_hold hold(child);
        child->onDragLeave(context, drag, relative(where));
    }
    set_auto_scroll(0);
}

bool dsp_modifier_edit_view::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag,
                                    const CPoint& where) {
    follow_modifiers();
    set_auto_scroll(0);
    const CPoint p = relative(where);
    const node_iterator hit = find_at(p);
    platform::gui::CView* child = hit == rows.end() ? nullptr : &*hit;
    if (platform::gui::CView* old = std::exchange(drag_child, nullptr); old && old != child) {
        platform::gui::reference_hold hold(old);
        old->onDragLeave(context, drag, p);
    }
    if (!child) return false;
    platform::gui::reference_hold hold(child);
    const bool taken = child->onDrop(context, drag, p);
    child->onDragLeave(context, drag, p);
    return taken;
}

// ---- tree and update -------------------------------------------------------------------------

void dsp_modifier_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    for (dsp_modifier_edit& r : rows) r.setParentFrame(frame);
}

void dsp_modifier_edit_view::update(CDrawContext* context) {
    follow_modifiers();
    // A row's update may pop a menu up whose choice has the rows rebuilt: the walk ends there.
    const uint64_t walk = generation;
    for (auto it = rows.begin(); it != rows.end();) {
        platform::gui::reference_hold hold(&*it);
        it->update(context);
        if (generation != walk) break;
        ++it;
    }
    follow_modifiers();
    scroll_bar.update(context);
    if (scroll_direction == 0) return;
    const int32_t elapsed = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(scroll_time));
    if (elapsed <= auto_scroll_ms) return;
    const int32_t steps = elapsed / auto_scroll_ms;
    scroll_time = int32_t(uint32_t(scroll_time) + uint32_t(steps) * uint32_t(auto_scroll_ms));
    VST::Controls::slider_info& info = scroll_bar.info;
    info.set_position(scroll_direction == 1 ? VST::Controls::saturating_sub(info.position, steps)
                                            : VST::Controls::saturating_add(info.position, steps));
    update_layout();
    if (reorder_armed) track_drop_target(last_point);
    setDirty(true);
}

void show_edited_routings(sampler_engine& engine, dsp_modifier_edit_view& list) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    dsp::sampler::keygroup* only = nullptr;
    int32_t selected = 0;
    if (layer)
        for (dsp::sampler::keygroup& s : layer->get_sections())
            if (s.has_flag(dsp::sampler::keygroup::flag_edit_selected) && ++selected == 1) only = &s;
    if (layer && selected == 1)
        list.set_modifiers(&only->modifiers(), &layer->get_modules(), only->get_id());
    else
        list.clear();
}

} // namespace VST::quendel
