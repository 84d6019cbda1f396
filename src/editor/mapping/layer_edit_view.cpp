// The layer strip's list: rebuilding, laying out, drawing, the mouse and the wheel.
#include "editor/mapping/layer_edit_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/pools/audio_load_context.h"
#include "controls/clip_scope.h"
#include "controls/option_menu.h"
#include "controls/slider.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "script/patch_info.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "plugin/global_data.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CCoord;
using strip_region_hold = synchronization::scoped_lock<synchronization::critical_section>;

} // namespace

layer_edit_view::layer_edit_view(const CRect& size, platform::gui::CBitmap* background, const CPoint& background_origin,
                                 const layer_strip_setup& setup, const layer_list_scroll_setup& scroll)
    : CVSTControl(size, nullptr, 0, background), setup_(setup), layer_options_(setup.layer_options),
      background_origin_(background_origin) {
    const int64_t page_size = std::max<int64_t>(int64_t(size.height()), 1);
    scroll_bar_ = new Controls::dynamic_slider(scroll.rect, scroll.listener, 1, scroll.background, scroll.handle, nullptr,
                                               scroll.background_offset, false, 0, 0, 0, page_size, page_size, 0, 9, 7,
                                               scroll.handle_offset);
    scroll_bar_->setParentView(this);
    // The menu takes the engine's search text and builds its items now, not at its first pop-up.
    if (platform::option_menu::menu* menu = layer_options_.get()) menu->update();
    relayout();
}

layer_edit_view::~layer_edit_view() {
    destroy_slots();
    if (scroll_bar_) std::exchange(scroll_bar_, nullptr)->forget();
}

// ---- rebuilding ----------------------------------------------------------------------------

void layer_edit_view::destroy_slots() {
    std::vector<layer_edit*> gone;
    gone.swap(slots_);
    for (layer_edit* slot : gone) {
        slot->setParentView(nullptr);
        slot->forget();
    }
}

// Before the region: a focused field of a slot commits as it loses the focus, and its commit
// sends an editor event, which takes the editor's regions (always taken before this one).
void layer_edit_view::end_slot_focus() {
    if (platform::gui::CFrame* frame = getFrame()) frame->setFocusView(nullptr);
}

void layer_edit_view::drop_slots() {
    // Nothing the frame or a gesture holds may point at a slot once it is gone; the focus
    // ended before the region was taken.
    anchor_ = nullptr;
    before_marker_ = after_marker_ = -1;
    reordering_ = false;
    capture_ = nullptr;
    capture_active_ = false;
    clicked_ = nullptr;
    clicked_index_ = -1;
    drag_target_ = nullptr;
    scroll_direction_ = 0;
    destroy_slots();
}

void layer_edit_view::set_layer_set(project* shown, dsp::sampler::multi* set) {
    if (!set) {
        clear();
        return;
    }
    end_slot_focus();
    {
        strip_region_hold hold(region_);
        drop_slots();
        project_ = shown;
        set_ = set;
        // The set's order read under its region; the slots (whose lookups take the engine's
        // region) are made after it is left.
        std::vector<int32_t> ids;
        set->for_each_layer([&ids](dsp::sampler::layer_audio& layer) { ids.push_back(layer.get_id()); });
        platform::gui::CFrame* frame = attach_frame_ ? attach_frame_ : getFrame();
        CCoord top = 0;
        for (int32_t id : ids) {
            auto* slot = new layer_edit(CRect(0, top, layer_edit::width, top + layer_edit::height), frame, setup_, set, id);
            slot->setParentView(this);
            slot->setParentFrame(frame);
            slots_.push_back(slot);
            top += layer_edit::height;
        }
    }
    relayout();
    setDirty(true);
}

void layer_edit_view::release_shared_menus() {
    clear();
    setup_.layer_options = nullptr;
    layer_options_ = nullptr;
}

void layer_edit_view::clear() {
    end_slot_focus();
    {
        strip_region_hold hold(region_);
        drop_slots();
        project_ = nullptr;
        set_ = nullptr;
    }
    Controls::slider_info& info = scroll_bar_->info;
    info.set_end(std::max<int64_t>(int64_t(getHeight()), 1));
    info.set_position(0);
    scroll_bar_->setDirty(true);
    setDirty(true);
}

int64_t layer_edit_view::page() const { return std::max<int64_t>(int64_t(getHeight()), 1); }

int64_t layer_edit_view::get_content_height() const {
    int64_t total = free_row;
    for (const layer_edit* slot : slots_) total += int64_t(slot->get_height());
    return total;
}

int64_t layer_edit_view::get_scroll_position() const { return scroll_bar_->info.position; }

void layer_edit_view::set_position(int64_t position) {
    Controls::slider_info& info = scroll_bar_->info;
    const int64_t last = std::max<int64_t>(info.first_position, info.end_position - info.positions_per_page);
    info.set_position(std::clamp<int64_t>(position, info.first_position, last));
    scroll_bar_->setDirty(true);
}

void layer_edit_view::relayout() {
    Controls::slider_info& info = scroll_bar_->info;
    info.set_end(std::max(get_content_height(), page()));
    set_position(info.position);
    CCoord top = CCoord(-info.position);
    for (layer_edit* slot : slots_) {
        const CRect at(0, top, layer_edit::width, top + slot->get_height());
        if (!(at == slot->getViewSize())) slot->setViewSize(at, false);
        top = at.bottom;
    }
    setDirty(true);
}

void layer_edit_view::scroll_to_end() {
    set_position(std::max(get_content_height(), page()));
    relayout();
}

void layer_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    attach_frame_ = frame;
    scroll_bar_->setParentFrame(frame);
    for (layer_edit* slot : slots_) slot->setParentFrame(frame);
}

// ---- drawing -------------------------------------------------------------------------------

bool layer_edit_view::in_view(const layer_edit& slot) const {
    const CRect& at = slot.getViewSize();
    return at.bottom >= 0 && at.top < getHeight();
}

bool layer_edit_view::slot_dirty(const layer_edit& slot) const {
    if (slot.isDirty()) return true;
    for (int32_t i = 0; i < slot.getNbViews(); ++i)
        if (slot.getView(i)->isDirty()) return true;
    return false;
}

bool layer_edit_view::isDirty() const {
    if (CVSTControl::isDirty() || scroll_bar_->isDirty()) return true;
    for (const layer_edit* slot : slots_)
        if (in_view(*slot) && slot_dirty(*slot)) return true;
    return false;
}

void layer_edit_view::drawRect(platform::gui::CDrawContext* context, const CRect&) {
    relayout();
    draw(context);
}

void layer_edit_view::draw(platform::gui::CDrawContext* context) {
    if (!context) return;
    Controls::clip_scope clip(context, size_);
    if (CVSTControl::isDirty()) relayout();
    if (platform::gui::CBitmap* ground = getBackground()) ground->draw(context, size_, background_origin_);
    {
        platform::gui::offset_scope origin(context, CPoint(size_.left, size_.top));
        for (layer_edit* slot : slots_) {
            if (!in_view(*slot)) continue;
            platform::gui::reference_hold hold(slot);
            slot->draw(context);
            slot->setDirty(false);
            for (int32_t i = 0; i < slot->getNbViews(); ++i) slot->getView(i)->setDirty(false);
        }
        const layer_edit* before = slot_at_index(before_marker_);
        const layer_edit* after = before ? nullptr : slot_at_index(after_marker_);
        if (!slots_.empty() && (before || after)) {
            const CCoord edge = before ? before->getViewSize().top : after->getViewSize().bottom;
            context->setFillColor(marker_colour);
            context->fillRect(CRect(marker_left, edge - 1, marker_right, edge + 1));
        }
        scroll_bar_->draw(context);
    }
    setDirty(false);
}

// ---- lookups -------------------------------------------------------------------------------

layer_edit* layer_edit_view::slot_at_index(int32_t index) const {
    return index >= 0 && std::size_t(index) < slots_.size() ? slots_[std::size_t(index)] : nullptr;
}

int32_t layer_edit_view::index_of(const layer_edit* slot) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == slot) return int32_t(i);
    return -1;
}

int32_t layer_edit_view::slot_index_at(const CPoint& where) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]->hitTest(where, -1)) return int32_t(i);
    return -1;
}

CPoint layer_edit_view::relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }

void layer_edit_view::send(int32_t id) {
    if (setup_.editor) setup_.editor->message(id, nullptr);
}

int32_t layer_edit_view::count_selected() const {
    int32_t n = 0;
    for (const layer_edit* slot : slots_)
        if (slot->is_selected()) ++n;
    return n;
}

void layer_edit_view::deselect_all() {
    if (set_) set_->deselect_all_layers();
    for (layer_edit* slot : slots_) slot->setDirty(true);
}

void layer_edit_view::select_range(int32_t from, int32_t to) {
    const int32_t first = std::min(from, to);
    const int32_t last = std::max(from, to);
    for (int32_t i = first; i <= last; ++i) slots_[std::size_t(i)]->set_selected(true);
}

// ---- the mouse -----------------------------------------------------------------------------

Controls::CMouseEventResult layer_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture_ != 0 || scroll_bar_->hitTest(p, buttons)) {
        ++scroll_capture_;
        return scroll_bar_->onMouseDown(p, buttons);
    }
    const int32_t index = slot_index_at(p);
    if (index >= 0) {
        layer_edit* slot = slots_[std::size_t(index)];
        platform::gui::reference_hold hold(slot);
        if (slot->hit_control(p)) {
            const Controls::CMouseEventResult result = slot->onMouseDown(p, buttons);
            // A choice of a menu may have rebuilt the list: only a slot still listed captures.
            if (result == platform::gui::kMouseEventHandled && index_of(slot) >= 0) {
                capture_ = slot;
                capture_active_ = true;
            }
            return result;
        }
        clicked_ = slot;
        clicked_index_ = index;
        click_slot(*slot, buttons);
        // The slot may be gone (a rebuild while an event was handled).
        if (index_of(slot) < 0) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        if (buttons & (platform::gui::kCommand | platform::gui::kRButton)) {
            setDirty(true);
            return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (buttons & (platform::gui::kShift | platform::gui::kAlt))
            return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        reordering_ = true;
        last_point_ = p;
        before_marker_ = after_marker_ = -1;
        return onMouseMoved(where, buttons);
    }
    // The free area: two presses less than 400 ms apart make an empty layer. The clock's
    // milliseconds wrap in 32 bits.
    const int32_t now = platform::gui::current_ticks();
    const bool twice = have_free_click_ && platform::gui::ticks_between(last_free_click_, now) < double_click_ms &&
                       platform::gui::ticks_between(last_free_click_, now) >= 0;
    if (twice) new_empty_layer();
    have_free_click_ = true;
    last_free_click_ = now;
    if (platform::gui::CFrame* frame = getFrame()) frame->setFocusView(nullptr);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void layer_edit_view::click_slot(layer_edit& slot, int32_t buttons) {
    if (platform::gui::CFrame* frame = getFrame()) frame->setFocusView(this);
    const bool was_selected = slot.is_selected();
    if (buttons & platform::gui::kShift) {
        if (anchor_ == &slot) return;
        const int32_t anchor_index = index_of(anchor_);
        if (anchor_index >= 0) {
            select_range(anchor_index, index_of(&slot));
            setDirty(true);
            send(event_update_controls);
        } else {
            deselect_all();
            slot.set_selected(true);
            anchor_ = &slot;
            setDirty(true);
        }
        return;
    }
    if (buttons & platform::gui::kAlt) {
        slot.toggle_mute();
        return;
    }
    layer_edit* clicked = &slot;
    if (set_) {
        const bool toggle = (buttons & platform::gui::kCommand) != 0;
        if (!was_selected) {
            if (!toggle) deselect_all();
            slot.set_selected(true);
            send(event_update_controls);
        } else if (!toggle) {
            if (count_selected() >= 2) {
                deselect_all();
                slot.set_selected(true);
                send(event_update_controls);
            }
        } else if (count_selected() >= 2) {
            // The last selected layer stays selected.
            slot.set_selected(false);
            if (count_selected() == 1) send(event_update_controls);
        }
    }
    if (index_of(clicked) >= 0) anchor_ = clicked;
    setDirty(true);
}

void layer_edit_view::new_empty_layer() {
    sampler_engine* engine = setup_.engine;
    if (!engine || !set_ || !setup_.pools) return;
    ::quendel::filez::audio_load_context context(*setup_.pools, true, getFrame(), engine->get_services().host.global_data);
    auto layer = std::make_unique<dsp::sampler::layer_audio>(new_layer_name, 0, set_->get_host_objects(), &context);
    if (setup_.settings) {
        layer->get_info().set(patch_info::author_name, setup_.settings->default_author_name);
        layer->get_info().set(patch_info::author_weblink, setup_.settings->default_author_weblink);
    }
    const auto [port, channel] = engine->find_free_midi_channel();
    layer->set_midi_input(port, channel);
    layer->set_selected(true);
    layer->set_modified(false);
    std::vector<int32_t> selected;
    set_->for_each_layer([&selected](dsp::sampler::layer_audio& l) {
        if (l.is_selected()) selected.push_back(l.get_id());
    });
    set_->deselect_all_layers();
    try {
        engine->add_layer(std::move(layer));
    } catch (...) {
        // Refused (a project plays a bounded number of layers): the selection as it was.
        for (int32_t id : selected)
            if (dsp::sampler::layer_audio* kept = set_->find_layer(id)) kept->set_selected(true);
        throw;
    }
    send(event_rebuild_slots);
    send(event_update_controls);
    scroll_to_end();
}

Controls::CMouseEventResult layer_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture_ != 0) return scroll_bar_->onMouseMoved(p, buttons);
    if (capture_ && capture_active_) {
        platform::gui::reference_hold hold(capture_);
        return capture_->onMouseMoved(p, buttons);
    }
    if (!reordering_) return platform::gui::kMouseEventNotHandled;
    if (!(buttons & platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
    if (p.y < 0)
        set_auto_scroll(1);
    else if (p.y >= getHeight())
        set_auto_scroll(2);
    else
        set_auto_scroll(0);
    track_reorder(p);
    return platform::gui::kMouseEventHandled;
}

void layer_edit_view::set_auto_scroll(int32_t direction) {
    if (scroll_direction_ == direction) return;
    scroll_direction_ = direction;
    scroll_time_ = platform::gui::current_ticks();
}

void layer_edit_view::track_reorder(const CPoint& point) {
    if (!reordering_ || !clicked_) return;
    if (point == last_point_ && scroll_direction_ == 0) return;
    const int32_t dragged = index_of(clicked_);
    if (dragged < 0) return;
    const int32_t hit = slot_index_at(point);
    const CCoord centre = clicked_->get_vertical_center();
    if (hit >= 0 && hit != dragged) {
        if (slots_[std::size_t(hit)]->get_vertical_center() < centre) {
            before_marker_ = hit;
            after_marker_ = -1;
        } else {
            after_marker_ = hit;
            before_marker_ = -1;
        }
    } else if (hit == dragged) {
        before_marker_ = after_marker_ = -1;
    } else if (point.y < centre) {
        before_marker_ = dragged != 0 ? 0 : -1;
        after_marker_ = -1;
    } else {
        const int32_t last = int32_t(slots_.size()) - 1;
        after_marker_ = dragged != last ? last : -1;
        before_marker_ = -1;
    }
    setDirty(true);
    last_point_ = point;
}

Controls::CMouseEventResult layer_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    CPoint p = relative(where);
    if (scroll_capture_ != 0) {
        scroll_capture_ = 0;
        return scroll_bar_->onMouseUp(p, buttons);
    }
    if (capture_ && capture_active_) {
        capture_active_ = false;
        layer_edit* slot = std::exchange(capture_, nullptr);
        platform::gui::reference_hold hold(slot);
        return slot->onMouseUp(p, buttons);
    }
    if (!reordering_) return platform::gui::kMouseEventNotHandled;
    const int32_t dragged = index_of(clicked_);
    const bool before = slot_at_index(before_marker_) != nullptr;
    const int32_t target = before ? before_marker_ : after_marker_;
    if (dragged >= 0 && target >= 0 && target != dragged && set_) {
        dsp::sampler::layer_audio* moving = clicked_->layer();
        dsp::sampler::layer_audio* beside = slots_[std::size_t(target)]->layer();
        dsp::sampler::layer_node* moving_node = moving ? set_->node_of(*moving) : nullptr;
        dsp::sampler::layer_node* beside_node = beside ? set_->node_of(*beside) : nullptr;
        if (moving_node && beside_node) {
            if (before)
                set_->move_layer_before(beside_node, moving_node);
            else
                set_->move_layer_after(beside_node, moving_node);
            layer_edit* slot = slots_[std::size_t(dragged)];
            layer_edit* next_to = slots_[std::size_t(target)];
            slots_.erase(slots_.begin() + dragged);
            const int32_t at = index_of(next_to);
            slots_.insert(slots_.begin() + (before ? at : at + 1), slot);
        }
    }
    before_marker_ = after_marker_ = -1;
    reordering_ = false;
    set_auto_scroll(0);
    relayout();
    return platform::gui::kMouseEventHandled;
}

bool layer_edit_view::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    const double pixels = std::trunc(double(distance) * wheel_pixels);
    // A distance that is no number, or beyond any wheel, moves nothing.
    if (!std::isfinite(pixels) || std::fabs(pixels) > 2147483647.0) return true;
    set_position(scroll_bar_->info.position - int64_t(pixels));
    relayout();
    return true;
}

// ---- drags ---------------------------------------------------------------------------------

platform::gui::CView* layer_edit_view::drag_target_at(const CPoint& where) {
    if (scroll_bar_->hitTest(where, -1)) return scroll_bar_;
    const int32_t index = slot_index_at(where);
    return index >= 0 ? slots_[std::size_t(index)] : nullptr;
}

void layer_edit_view::onDragEnter(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                                  const CPoint& where) {
    const CPoint p = relative(where);
    set_auto_scroll(p.y <= drag_scroll_zone - 1 ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    drag_target_ = drag_target_at(p);
    if (drag_target_) {
        platform::gui::reference_hold hold(drag_target_);
        drag_target_->onDragEnter(context, drag, p);
    }
}

void layer_edit_view::onDragMove(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                                 const CPoint& where) {
    const CPoint p = relative(where);
    set_auto_scroll(p.y <= drag_scroll_zone - 1 ? 1 : p.y >= getHeight() - drag_scroll_zone ? 2 : 0);
    platform::gui::CView* now = drag_target_at(p);
    if (now == drag_target_) {
        if (now) {
            platform::gui::reference_hold hold(now);
            now->onDragMove(context, drag, p);
        }
        return;
    }
    if (drag_target_) {
        platform::gui::reference_hold hold(drag_target_);
        drag_target_->onDragLeave(context, drag, p);
    }
    drag_target_ = now;
    if (now) {
        platform::gui::reference_hold hold(now);
        now->onDragEnter(context, drag, p);
    }
}

void layer_edit_view::onDragLeave(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                                  const CPoint& where) {
    if (platform::gui::CView* old = std::exchange(drag_target_, nullptr)) {
        platform::gui::reference_hold hold(old);
        old->onDragLeave(context, drag, relative(where));
    }
    set_auto_scroll(0);
}

// ---- the update pass -----------------------------------------------------------------------

void layer_edit_view::update(platform::gui::CDrawContext* context) {
    if (scroll_direction_ != 0) {
        // Milliseconds wrap in 32 bits; a clock that went back counts as no time.
        const int32_t elapsed = platform::gui::ticks_between(scroll_time_, platform::gui::current_ticks());
        if (elapsed > auto_scroll_ms) {
            const int32_t steps = elapsed / auto_scroll_ms;
            scroll_time_ = int32_t(uint32_t(scroll_time_) + uint32_t(steps) * uint32_t(auto_scroll_ms));
            set_position(scroll_bar_->info.position + (scroll_direction_ == 1 ? -steps : steps));
            relayout();
            track_reorder(last_point_);
            setDirty(true);
        }
    }
    // The region only for the copy: a slot's update may pop up a menu, and no region is held
    // while one is open. Its choice may rebuild the list, so the copy holds its slots.
    platform::gui::held_views walk;
    {
        strip_region_hold hold(region_);
        for (layer_edit* slot : slots_) walk.add(slot);
    }
    for (platform::gui::CView* v : walk.views()) {
        auto* slot = static_cast<layer_edit*>(v);
        if (index_of(slot) >= 0) slot->update(context);
    }
    scroll_bar_->update(context);
}

} // namespace VST::quendel
