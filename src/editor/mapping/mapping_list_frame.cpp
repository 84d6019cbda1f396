#include "editor/mapping/mapping_list_frame.h"

#include <algorithm>
#include <cmath>

#include "editor/mapping/mapping_list_entries.h"
#include "editor/mapping/mapping_list_sections.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace VST::quendel {

namespace {

CPoint frame_local(const mapping_sections_display_edit& frame, const CPoint& where) {
    const CRect& at = frame.getViewSize();
    return CPoint(where.x - at.left, where.y - at.top);
}

} // namespace

mapping_list_content* mapping_list_content_of(const mapping_sections_display_edit& frame) {
    mapping_sections_display* list = frame.get_list();
    return list ? dynamic_cast<mapping_list_content*>(list->content.get()) : nullptr;
}

void attach_mapping_list_parts(mapping_sections_display_edit& frame) {
    mapping_sections_display* list = frame.get_list();
    if (list && !list->content) {
        // The most derived class first: the surround list is a modules list.
        if (dynamic_cast<surround_content_display*>(list))
            list->content = std::make_unique<surround_list_content>();
        else if (dynamic_cast<modules_content_display*>(list))
            list->content = std::make_unique<modules_list_content>();
        else if (dynamic_cast<alternates_content_display*>(list))
            list->content = std::make_unique<alternates_list_content>();
        else if (dynamic_cast<legato_content_display*>(list))
            list->content = std::make_unique<legato_list_content>();
        else
            list->content = std::make_unique<mapping_sections_content>();
    }
    if (!frame.scroller) frame.scroller = std::make_unique<mapping_list_scroller>();
}

void mapping_list_scroller::follow_position(mapping_sections_display_edit& frame) {
    const int64_t position = frame.scroll_bar.info.position;
    mapping_list_content* content = mapping_list_content_of(frame);
    if (frame.scroll_position != position) frame.scroll_changed(position);
    if (content && content->scroll_offset != int32_t(position)) {
        content->scroll_offset = int32_t(position);
        frame.get_list()->setDirty(true);
    }
}

void mapping_list_scroller::update_scroll(mapping_sections_display_edit& frame) {
    mapping_sections_display* list = frame.get_list();
    if (!list) return;
    Controls::slider_info& info = frame.scroll_bar.info;
    const int64_t visible = frame.getViewSize().height();
    const int64_t page = std::max<int64_t>(list->getViewSize().height(), 1);
    if (info.positions_per_page != page) info.set_page_size(page);
    const int64_t end = std::max<int64_t>(list->get_content_height(), visible);
    if (info.end_position != end) info.set_end(end);
    follow_position(frame);
    frame.scroll_bar.setDirty(true);
    frame.CVSTControl::setDirty(true);
}

void mapping_list_scroller::scroll_to_end(mapping_sections_display_edit& frame) {
    update_scroll(frame);
    Controls::slider_info& info = frame.scroll_bar.info;
    info.set_position(info.end_position);
    follow_position(frame);
    frame.CVSTControl::setDirty(true);
}

void mapping_list_scroller::layer_changed(mapping_sections_display_edit& frame) {
    // The layer went or another came: a rename under way ends without a commit.
    if (frame.get_layer() != shown_layer_)
        if (mapping_list_content* content = mapping_list_content_of(frame))
            content->end_rename_uncommitted(*frame.get_list());
    shown_layer_ = frame.get_layer();
    update_scroll(frame);
}

bool mapping_list_scroller::frame_dirty(const mapping_sections_display_edit& frame) const {
    const mapping_sections_display* list = frame.get_list();
    return frame.CVSTControl::isDirty() || (list && list->isDirty()) || frame.scroll_bar.isDirty();
}

void mapping_list_scroller::draw_frame(mapping_sections_display_edit& frame, CDrawContext* context) {
    const CRect& at = frame.getViewSize();
    platform::gui::COffscreenContext* picture = offscreen_.get(at.width(), at.height());
    if (frame_dirty(frame)) update_scroll(frame);
    follow_position(frame);
    if (picture && picture->hasPixels()) {
        picture->setOffset(CPoint());
        picture->resetClipRect();
        if (CBitmap* ground = frame.getBackground())
            ground->draw(picture, CRect(0, 0, at.width(), at.height()), frame.bitmap_offsets[0]);
        frame.scroll_bar.draw(picture);
        if (mapping_sections_display* list = frame.get_list()) list->draw(picture);
        if (context) picture->copyFrom(context, at);
    }
    frame.CVSTControl::setDirty(false);
}

platform::gui::CView* mapping_list_scroller::hit_child(mapping_sections_display_edit& frame, const CPoint& local) {
    if (frame.scroll_bar.hitTest(local)) return &frame.scroll_bar;
    if (mapping_sections_display* list = frame.get_list(); list && list->hitTest(local)) return list;
    return nullptr;
}

CMouseEventResult mapping_list_scroller::frame_mouse(mapping_sections_display_edit& frame, mouse kind, CPoint& where,
                                                     int32_t buttons) {
    CPoint local = frame_local(frame, where);
    if (kind == mouse::down) {
        mouse_target_ = hit_child(frame, local);
        if (mouse_target_) return mouse_target_->onMouseDown(local, buttons);
        if (platform::gui::CFrame* window = frame.getFrame()) window->setFocusView(&frame);
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!mouse_target_) return platform::gui::kMouseEventHandled;
    return kind == mouse::up ? mouse_target_->onMouseUp(local, buttons) : mouse_target_->onMouseMoved(local, buttons);
}

bool mapping_list_scroller::frame_wheel(mapping_sections_display_edit& frame, const CPoint&, float distance) {
    if (!std::isfinite(distance)) return true;
    Controls::slider_info& info = frame.scroll_bar.info;
    const double moved = std::trunc(double(distance) * wheel_pixels);
    info.set_position(info.clamp(int64_t(double(info.position) - moved)));
    frame.CVSTControl::setDirty(true);
    return true;
}

void mapping_list_scroller::set_auto_scroll(int32_t new_direction) {
    if (new_direction == auto_direction) return;
    auto_direction = new_direction;
    last_auto_time = platform::gui::current_ticks();
}

void mapping_list_scroller::retarget_drag(platform::gui::CView* child, CDrawContext* context,
                                          platform::gui::CDragContainer* dragged, const CPoint& local) {
    if (child == drag_target_) return;
    if (drag_target_) drag_target_->onDragLeave(context, dragged, local);
    drag_target_ = child;
    if (drag_target_) drag_target_->onDragEnter(context, dragged, local);
}

void mapping_list_scroller::frame_drag(mapping_sections_display_edit& frame, drag kind, CDrawContext* context,
                                       platform::gui::CDragContainer* dragged, const CPoint& where) {
    const CPoint local = frame_local(frame, where);
    if (kind == drag::leave) {
        if (drag_target_) drag_target_->onDragLeave(context, dragged, local);
        drag_target_ = nullptr;
        set_auto_scroll(none);
        return;
    }
    const int32_t height = int32_t(frame.getViewSize().height());
    set_auto_scroll(local.y < edge_zone ? up : local.y >= height - edge_zone ? down : none);
    platform::gui::CView* child = hit_child(frame, local);
    if (kind == drag::enter) {
        drag_target_ = child;
        if (child) child->onDragEnter(context, dragged, local);
    } else if (child != drag_target_) {
        retarget_drag(child, context, dragged, local);
    } else if (drag_target_) {
        drag_target_->onDragMove(context, dragged, local);
    }
}

bool mapping_list_scroller::frame_drop(mapping_sections_display_edit& frame, CDrawContext* context,
                                       platform::gui::CDragContainer* dragged, const CPoint& where) {
    const CPoint local = frame_local(frame, where);
    set_auto_scroll(none);
    platform::gui::CView* child = hit_child(frame, local);
    retarget_drag(child, context, dragged, local);
    drag_target_ = nullptr;
    if (!child) return false;
    const bool taken = child->onDrop(context, dragged, local);
    child->onDragLeave(context, dragged, local);
    return taken;
}

void mapping_list_scroller::frame_update(mapping_sections_display_edit& frame, CDrawContext* context) {
    if (mapping_sections_display* list = frame.get_list()) list->update(context);
    if (auto_direction == none) return;
    const int32_t now = platform::gui::current_ticks();
    const int32_t elapsed = platform::gui::ticks_between(last_auto_time, now);
    if (elapsed <= auto_scroll_step_ms) return;
    const int32_t steps = elapsed / auto_scroll_step_ms;
    last_auto_time += auto_scroll_step_ms * steps;
    Controls::slider_info& info = frame.scroll_bar.info;
    info.set_position(info.clamp(info.position + (auto_direction == up ? -steps : steps)));
    frame.CVSTControl::setDirty(true);
}

} // namespace VST::quendel
