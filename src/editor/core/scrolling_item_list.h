#pragma once
// What the module rack, the routing list and the effect list share: a scrolling column of items
// (module views, routing rows, effect views) that is one control. The items and the scroll bar
// are not toolkit subviews; the column lays them out, draws them (through an offscreen picture
// of its own size unless Derived says draws_offscreen = false) and hands them
// the mouse, the wheel and file drags. It selects items with plain, Shift and Ctrl clicks, moves
// one to another place by dragging it (a yellow line marks where, and the column scrolls by
// itself while the mouse is held beyond its top or bottom), and scrolls with the wheel.
//
// The column is Derived (CRTP), which holds the items' nodes and the scroll bar and answers:
//   item_nodes()                  the nodes, top to bottom
//   scroll_bar                    its VST::Controls::dynamic_slider
//   follow()                      rebuilds the items when the layer's list moved on
//   update_layout()               the scroll end from the items' heights, the items stacked
//   rebuild_items()               builds the items again from what it last showed
//   rebuild_failure_text          the log line's start when that fails
//   structure_generation()        counts every build and clearing of the items
//   built_count(), set_built_count(n)  the list's structure count the items mirror
//   item_selected(item), count_selected_items(), deselect_all_items()
//   select_only(item, many)       a plain click's selection (many: two or more were selected)
//   drop_item(target, after)      moves the pressed item next to the target
//   update_items(context)         the items' idle update
// and may replace the defaults of prepare_content(), ground_hidden(context, clip) (true where
// an item paints every pixel of the clip itself: the column's ground is not drawn there),
// drop_target_at(p), after_release(),
// selection_changed() (after every change of the selection a click made), draws_offscreen and
// horizontal (a row whose items stand side by side and scroll sideways).
// GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "controls/clip_scope.h"
#include "controls/quendel_names.h"
#include "controls/slider.h"
#include "controls/vst_control.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace platform::gui {
class COffscreenContext;
class CDragContainer;
}

namespace VST::quendel {

// The items top to bottom from origin, in list order; left and right stay. An item already in
// its place asks for no redraw of its own.
template <class Nodes>
void stack_items(Nodes& nodes, CCoord origin) {
    CCoord y = origin;
    for (auto& item : nodes) {
        const CRect& at = item.getViewSize();
        const CRect stacked(at.left, y, at.right, y + item.get_height());
        if (!(stacked == at)) item.setViewSize(stacked, true);
        y = stacked.bottom;
    }
}

// 1 + the items' heights: the scroll end of a column that shows them all.
template <class Nodes>
int64_t stacked_height(const Nodes& nodes) {
    int64_t total = 1;
    for (const auto& item : nodes) total += item.get_height();
    return total;
}

template <class Derived, class Item, class Nodes>
class scrolling_item_list : public VST::Controls::CVSTControl {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr CPoint handle_origin{415, 1};
    static constexpr CColor drop_marker_colour{255, 255, 0, 255};
    static constexpr int32_t wheel_pixels = 9;
    static constexpr int32_t auto_scroll_ms = 5;
    static constexpr CCoord drag_scroll_zone = 20;

    // ---- the control ---------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    // Part by part, so that far-apart changed parts do not redraw what lies between them.
    void draw_region(CDrawContext* context, const std::vector<CRect>& region) override {
        for (const CRect& part : platform::gui::region_inside(region, size_)) {
            const platform::gui::region_clip clip(context, {part});
            draw(context);
        }
    }
    // The toolkit's const poll may rebuild the items.
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    // The items' and the scroll bar's update, then one auto-scroll step.
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    int64_t get_scroll_position() const { return derived().scroll_bar.info.position; }
    const CPoint& get_background_origin() const { return background_origin_; }
    Item* get_anchor() const { return anchor; }
    Item* get_drop_before() const { return item_at_node(drop_before); }
    Item* get_drop_after() const { return item_at_node(drop_after); }
    bool is_reorder_armed() const { return reorder_armed; }
    int32_t get_scroll_direction() const { return scroll_direction; }
    // How many offscreen pictures the column has made (one, at its first drawing).
    int32_t offscreens_made() const { return offscreens_made_; }

protected:
    using node_iterator = typename Nodes::iterator;

    // The control: no listener, tag 0. Derived sets the press state once its nodes exist.
    scrolling_item_list(const CRect& size, CBitmap* background, const CPoint& background_origin)
        : CVSTControl(size, nullptr, 0, background), background_origin_(background_origin) {}
    ~scrolling_item_list() override { release_offscreen(); }

    // The scroll record needs a page of at least one position.
    static int64_t page_of(const CRect& size) { return std::max<int64_t>(size.height(), 1); }
    int64_t page() const { return page_of(size_); }
    CPoint relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }
    bool in_view(const Item& item) const {
        const CRect& at = item.getViewSize();
        if constexpr (Derived::horizontal) return at.right >= 0 && at.left < getWidth();
        return at.bottom >= 0 && at.top < getHeight();
    }
    // The coordinate along the scrolling axis, and the column's extent along it.
    static CCoord along(const CPoint& p) { return Derived::horizontal ? p.x : p.y; }
    CCoord extent() const { return Derived::horizontal ? getWidth() : getHeight(); }
    Item* item_at_node(node_iterator it) const {
        return it == const_cast<Derived&>(derived()).item_nodes().end() ? nullptr : &*it;
    }
    // The first item whose hit test holds the point (column coordinates), or end().
    node_iterator find_at(const CPoint& where) {
        Nodes& nodes = derived().item_nodes();
        for (auto it = nodes.begin(); it != nodes.end(); ++it)
            if (it->hitTest(where, -1)) return it;
        return nodes.end();
    }
    // The scroll bar when its hit test holds the point, else the first item whose does, else none.
    platform::gui::CView* child_at(const CPoint& where) {
        Derived& d = derived();
        if (d.scroll_bar.hitTest(where, -1)) return &d.scroll_bar;
        const node_iterator hit = find_at(where);
        return hit == d.item_nodes().end() ? nullptr : &*hit;
    }

    // No item captured, pressed or marked, no drag child, no gesture.
    bool gestures_idle() const {
        const node_iterator head = const_cast<Derived&>(derived()).item_nodes().end();
        return drop_before == head && drop_after == head && pressed_node == head && !anchor && !pressed_item &&
               !capture_item && !capture_active && !drag_child && !reorder_armed && !pending_deselect &&
               scroll_capture == 0 && scroll_direction == 0;
    }
    // Every pointer into the items and every gesture, back to idle.
    void reset_press_state();
    // Before the items go: a focus that may lie inside the list must not outlive them. A focus
    // that lies elsewhere in the frame (a name being typed in another view) stays where it is.
    void clear_focus() {
        platform::gui::CFrame* f = getFrame();
        if (!f) return;
        const platform::gui::CView* v = f->getFocusView();
        while (v && v != this && v != f) v = v->getParentView();
        if (v != f) f->setFocusView(nullptr);
    }
    void focus_list() {
        if (platform::gui::CFrame* f = getFrame()) f->setFocusView(this);
    }
    void release_offscreen() {
        if (offscreen) std::exchange(offscreen, nullptr)->forget();
    }
    // Builds the items again; an item that cannot be built is logged, the ones before it stay.
    void rebuild_logging();
    // After the layer was asked to move the pressed item next to the target: when that move
    // was the only change since the items were built, the nodes mirror it; otherwise (refused,
    // not reached, or the list changed meanwhile) the items follow the layer as it is.
    template <class Move>
    void mirror_move(bool reached, const Move& outcome, node_iterator target, bool after);
    void scroll_to_bottom(int64_t total_height) {
        derived().scroll_bar.info.set_position(std::max(total_height, page()));
        derived().update_layout();
    }
    // The first item the predicate holds for scrolls to the top; nothing when none does.
    template <class Pred>
    void scroll_to_item(Pred&& shows) {
        for (Item& item : derived().item_nodes()) {
            if (!shows(item)) continue;
            VST::Controls::slider_info& info = derived().scroll_bar.info;
            info.set_position(VST::Controls::saturating_add(info.position, item.getViewSize().top));
            derived().update_layout();
            return;
        }
    }
    void select_range(Item* from, Item* to);

    // The defaults Derived may replace.
    static constexpr bool draws_offscreen = true;
    static constexpr bool horizontal = false;
    void prepare_content() {}
    bool ground_hidden(CDrawContext*, const CRect&) { return false; }
    void selection_changed() {}
    platform::gui::CView* drop_target_at(const CPoint& where) { return child_at(where); }
    void after_release() {}

    platform::gui::COffscreenContext* offscreen = nullptr;
    Item* anchor = nullptr;
    node_iterator drop_before;
    node_iterator drop_after;
    int32_t scroll_direction = 0;
    int32_t scroll_time = 0;
    platform::gui::CView* drag_child = nullptr;
    bool reorder_armed = false;
    int32_t scroll_capture = 0;
    Item* capture_item = nullptr;
    bool capture_active = false;
    CPoint last_point;
    bool pending_deselect = false;
    Item* pressed_item = nullptr;
    node_iterator pressed_node;
    CPoint background_origin_;
    int32_t offscreens_made_ = 0;

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
    const Derived& derived() const { return static_cast<const Derived&>(*this); }
    void draw_content(CDrawContext* context, const CRect& clip);
    void set_auto_scroll(int32_t direction);
    void track_drop_target(const CPoint& point);
    int32_t drag_scroll_direction(const CPoint& p) const {
        return along(p) < drag_scroll_zone ? 1 : along(p) >= extent() - drag_scroll_zone ? 2 : 0;
    }
};

// ---- press state and rebuilding ------------------------------------------------------------------

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::reset_press_state() {
    const node_iterator none = derived().item_nodes().end();
    anchor = nullptr;
    drop_before = drop_after = none;
    pressed_item = nullptr;
    pressed_node = none;
    capture_item = nullptr;
    capture_active = false;
    scroll_capture = 0;
    reorder_armed = false;
    pending_deselect = false;
    drag_child = nullptr;
    scroll_direction = 0;
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::rebuild_logging() {
    Derived& d = derived();
    clear_focus();
    try {
        d.rebuild_items();
    } catch (const err::exception& e) {
        err::log(std::string(Derived::rebuild_failure_text) + e.what(), err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        err::log(std::string(Derived::rebuild_failure_text) + e.what(), err::log_level_error, err::log_file_and_console);
    }
    d.update_layout();
}

template <class Derived, class Item, class Nodes>
template <class Move>
void scrolling_item_list<Derived, Item, Nodes>::mirror_move(bool reached, const Move& outcome, node_iterator target,
                                                            bool after) {
    Derived& d = derived();
    if (reached && outcome.moved && outcome.count_before == d.built_count()) {
        if (outcome.count_after == outcome.count_before) return;
        node_iterator before = target;
        if (after) ++before;
        d.item_nodes().splice(before, d.item_nodes(), pressed_node);
        d.set_built_count(outcome.count_after);
        return;
    }
    rebuild_logging();
}

// ---- drawing and polling -----------------------------------------------------------------------

template <class Derived, class Item, class Nodes>
bool scrolling_item_list<Derived, Item, Nodes>::isDirty() const {
    Derived& d = const_cast<Derived&>(derived());
    d.follow();
    bool items_dirty = false;
    for (Item& item : d.item_nodes())
        if (in_view(item) && item.isDirty()) items_dirty = true;
    return CVSTControl::isDirty() || d.scroll_bar.isDirty() || items_dirty;
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::draw(CDrawContext* context) {
    derived().follow();
    if (Derived::draws_offscreen && !offscreen) {
        offscreen = new platform::gui::COffscreenContext(getWidth(), getHeight(), CColor{0, 0, 0, 255});
        ++offscreens_made_;
    }
    // Only what the caller's clip lets through is drawn and copied: a redraw of one item's
    // changed part (a meter band) leaves the rest of the column alone.
    CRect clip(0, 0, getWidth(), getHeight());
    if (context) {
        CRect caller;
        context->getClipRect(caller);
        const CPoint& at = context->getOffset();
        caller.offset(-at.x - size_.left, -at.y - size_.top);
        clip.bound(caller);
    }
    if (offscreen && offscreen->hasPixels()) {
        offscreen->setOffset(CPoint());
        offscreen->resetClipRect();
        if (context && !clip.isEmpty()) {
            offscreen->setClipRect(clip);
            draw_content(offscreen, clip);
            CRect to = clip;
            offscreen->copyFrom(context, to.offset(size_.left, size_.top), CPoint(clip.left, clip.top));
        } else if (!context) {
            draw_content(offscreen, clip);
        }
    } else if (context) {
        // No picture (none wanted, or one beyond any screen): straight onto the screen.
        VST::Controls::clip_scope clip_to(context, size_);
        platform::gui::offset_scope corner(context, CPoint(size_.left, size_.top));
        draw_content(context, clip);
    }
    setDirty(false);
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::draw_content(CDrawContext* context, const CRect& clip) {
    Derived& d = derived();
    d.prepare_content();
    const CRect area(0, 0, getWidth(), getHeight());
    if (CBitmap* ground = getBackground(); ground && !d.ground_hidden(context, clip))
        ground->draw(context, area, background_origin_);
    if (!intersection(d.scroll_bar.getViewSize(), clip).isEmpty()) d.scroll_bar.draw(context);
    for (Item& item : d.item_nodes()) {
        if (!in_view(item) || intersection(item.getViewSize(), clip).isEmpty()) continue;
        platform::gui::reference_hold hold(&item);
        item.draw(context);
    }
    const Item* before = item_at_node(drop_before);
    const Item* after = before ? nullptr : item_at_node(drop_after);
    if (before || after) {
        context->setFillColor(drop_marker_colour);
        if constexpr (Derived::horizontal) {
            const CCoord edge = before ? before->getViewSize().left : after->getViewSize().right;
            context->fillRect(CRect(edge - 1, 0, edge + 1, getHeight()));
        } else {
            const CCoord edge = before ? before->getViewSize().top : after->getViewSize().bottom;
            context->fillRect(CRect(0, edge - 1, Derived::drop_marker_width, edge + 1));
        }
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::select_range(Item* from, Item* to) {
    Item* last = nullptr;
    for (Item& item : derived().item_nodes()) {
        if (!last) {
            if (&item == from)
                last = to;
            else if (&item == to)
                last = from;
            else
                continue;
        }
        item.set_selected(true);
        if (&item == last) break;
    }
}

template <class Derived, class Item, class Nodes>
CMouseEventResult scrolling_item_list<Derived, Item, Nodes>::onMouseDown(CPoint& where, const int32_t& buttons) {
    Derived& d = derived();
    d.follow();
    CPoint p = relative(where);
    if (scroll_capture != 0 || d.scroll_bar.hitTest(p, -1)) {
        ++scroll_capture;
        return d.scroll_bar.onMouseDown(p, buttons);
    }
    const node_iterator hit = find_at(p);
    pressed_node = hit;
    if (hit == d.item_nodes().end()) {
        pressed_item = nullptr;
        focus_list();
        return platform::gui::kMouseEventNotHandled;
    }
    pressed_item = &*hit;
    if (pressed_item->hit_child(p)) {
        Item* item = pressed_item;
        platform::gui::reference_hold hold(item);
        const uint64_t walk = d.structure_generation();
        const CMouseEventResult result = item->onMouseDown(p, buttons);
        // A menu's choice may have had the items rebuilt: only an item still listed captures.
        if (result == platform::gui::kMouseEventHandled && d.structure_generation() == walk && item == pressed_item) {
            capture_item = item;
            capture_active = true;
        }
        return result;
    }
    // The item's free part: selection, and the start of a reorder.
    focus_list();
    pending_deselect = false;
    if (buttons & platform::gui::kShift) {
        if (!anchor) {
            d.deselect_all_items();
            pressed_item->set_selected(true);
            anchor = pressed_item;
            d.selection_changed();
        } else if (anchor != pressed_item) {
            select_range(anchor, pressed_item);
            d.selection_changed();
        }
        setDirty(true);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & platform::gui::kControl) {
        pressed_item->set_selected(!d.item_selected(*pressed_item));
        anchor = pressed_item;
        d.selection_changed();
        setDirty(true);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const int32_t selected = d.count_selected_items();
    if (selected < 2 && d.item_selected(*pressed_item)) {
        pending_deselect = true;
    } else {
        d.select_only(*pressed_item, selected >= 2);
        d.selection_changed();
    }
    anchor = pressed_item;
    last_point = p;
    drop_before = drop_after = d.item_nodes().end();
    reorder_armed = true;
    setDirty(true);
    return onMouseMoved(where, buttons);
}

template <class Derived, class Item, class Nodes>
CMouseEventResult scrolling_item_list<Derived, Item, Nodes>::onMouseMoved(CPoint& where, const int32_t& buttons) {
    Derived& d = derived();
    // A rebuild ends the press: nothing below reaches an item it had.
    d.follow();
    CPoint p = relative(where);
    if (scroll_capture != 0) return d.scroll_bar.onMouseMoved(p, buttons);
    if (capture_item && capture_active) {
        platform::gui::reference_hold hold(capture_item);
        return capture_item->onMouseMoved(p, buttons);
    }
    if (!reorder_armed) return platform::gui::kMouseEventNotHandled;
    if (!(buttons & platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
    if (along(p) < 0)
        set_auto_scroll(1);
    else if (along(p) >= extent())
        set_auto_scroll(2);
    else
        set_auto_scroll(0);
    track_drop_target(p);
    return platform::gui::kMouseEventHandled;
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::set_auto_scroll(int32_t direction) {
    if (scroll_direction == direction) return;
    scroll_direction = direction;
    scroll_time = platform::gui::current_ticks();
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::track_drop_target(const CPoint& point) {
    if (!pressed_item) return;
    if (point == last_point && scroll_direction == 0) return;
    Nodes& list = derived().item_nodes();
    const node_iterator none = list.end();
    const node_iterator hit = find_at(point);
    if (hit != none && &*hit != pressed_item) {
        if (hit->get_center() < pressed_item->get_center()) {
            drop_before = hit;
            drop_after = none;
        } else {
            drop_before = none;
            drop_after = hit;
        }
        // The press became a move.
        pending_deselect = false;
        setDirty(true);
    } else if (hit != none) {
        drop_before = drop_after = none;
        setDirty(true);
    } else if (!list.empty()) {
        // Beyond the items: before the first or after the last, never next to itself; beyond
        // the pressed item's own end nothing is marked, so that its release moves nothing.
        if (along(point) < pressed_item->get_center()) {
            drop_before = list.begin() != pressed_node ? list.begin() : none;
            drop_after = none;
        } else {
            const node_iterator last(list.last_node());
            drop_after = last != pressed_node ? last : none;
            drop_before = none;
        }
        setDirty(true);
    }
    last_point = point;
}

template <class Derived, class Item, class Nodes>
CMouseEventResult scrolling_item_list<Derived, Item, Nodes>::onMouseUp(CPoint& where, const int32_t& buttons) {
    Derived& d = derived();
    d.follow();
    CPoint p = relative(where);
    if (scroll_capture != 0) {
        scroll_capture = 0;
        return d.scroll_bar.onMouseUp(p, buttons);
    }
    if (capture_item && capture_active) {
        capture_active = false;
        Item* item = std::exchange(capture_item, nullptr);
        platform::gui::reference_hold hold(item);
        return item->onMouseUp(p, buttons);
    }
    if (!reorder_armed) return platform::gui::kMouseEventNotHandled;
    if (item_at_node(drop_before))
        d.drop_item(drop_before, false);
    else if (item_at_node(drop_after))
        d.drop_item(drop_after, true);
    // A refused move rebuilt the items and ended the press.
    if (reorder_armed) {
        if (pending_deselect && pressed_item) {
            pressed_item->set_selected(false);
            anchor = nullptr;
            d.selection_changed();
        }
        drop_before = drop_after = d.item_nodes().end();
        pending_deselect = false;
        reorder_armed = false;
    }
    set_auto_scroll(0);
    d.update_layout();
    d.after_release();
    return platform::gui::kMouseEventHandled;
}

template <class Derived, class Item, class Nodes>
bool scrolling_item_list<Derived, Item, Nodes>::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    Derived& d = derived();
    d.follow();
    // A distance that is no number, or beyond any wheel, moves nothing.
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    d.scroll_bar.info.set_position(VST::Controls::saturating_sub(d.scroll_bar.info.position, int64_t(pixels)));
    // Laid out at once, so that a click before the next drawing hits what it shows.
    d.update_layout();
    return true;
}

// ---- file drags ------------------------------------------------------------------------------

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                            const CPoint& where) {
    derived().follow();
    const CPoint p = relative(where);
    set_auto_scroll(drag_scroll_direction(p));
    drag_child = child_at(p);
    if (drag_child) {
        platform::gui::reference_hold hold(drag_child);
        drag_child->onDragEnter(context, drag, p);
    }
}

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                           const CPoint& where) {
    derived().follow();
    const CPoint p = relative(where);
    set_auto_scroll(drag_scroll_direction(p));
    platform::gui::CView* child = child_at(p);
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

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                            const CPoint& where) {
    derived().follow();
    if (platform::gui::CView* child = std::exchange(drag_child, nullptr)) {
        platform::gui::reference_hold hold(child);
        child->onDragLeave(context, drag, relative(where));
    }
    set_auto_scroll(0);
}

template <class Derived, class Item, class Nodes>
bool scrolling_item_list<Derived, Item, Nodes>::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                       const CPoint& where) {
    Derived& d = derived();
    d.follow();
    set_auto_scroll(0);
    const CPoint p = relative(where);
    platform::gui::CView* child = d.drop_target_at(p);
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

// ---- update --------------------------------------------------------------------------------------

template <class Derived, class Item, class Nodes>
void scrolling_item_list<Derived, Item, Nodes>::update(CDrawContext* context) {
    Derived& d = derived();
    d.follow();
    d.update_items(context);
    // An item's update may have had the layer changed (a menu choice): follow it before the rest.
    d.follow();
    d.scroll_bar.update(context);
    if (scroll_direction == 0) return;
    // Milliseconds wrap in 32 bits; a clock that went back counts as no time.
    const int32_t elapsed = int32_t(uint32_t(platform::gui::current_ticks()) - uint32_t(scroll_time));
    if (elapsed <= auto_scroll_ms) return;
    const int32_t steps = elapsed / auto_scroll_ms;
    scroll_time = int32_t(uint32_t(scroll_time) + uint32_t(steps) * uint32_t(auto_scroll_ms));
    VST::Controls::slider_info& info = d.scroll_bar.info;
    info.set_position(scroll_direction == 1 ? VST::Controls::saturating_sub(info.position, steps)
                                            : VST::Controls::saturating_add(info.position, steps));
    d.update_layout();
    if (reorder_armed) track_drop_target(last_point);
    setDirty(true);
}

} // namespace VST::quendel
