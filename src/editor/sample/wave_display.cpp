#include "editor/sample/wave_display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "controls/clip_scope.h"
#include "controls/decade_step.h"
#include "controls/slider_scrolling.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "voice/auto_slice_detector.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

namespace {

using wave_exclusive = std::unique_lock<synchronization::ticket_lock>;
using wave_shared = std::shared_lock<synchronization::ticket_lock>;
using VST::Controls::CMouseEventResult;

constexpr CColor wave_green{0, 255, 0, 255};
constexpr CColor wave_orange{255, 156, 0, 255};
constexpr CColor wave_yellow{255, 255, 0, 255};
constexpr CColor wave_red{255, 0, 0, 255};
constexpr CColor wave_selection{185, 113, 0, 255};

bool wave_has(int32_t buttons, int32_t bit) { return (buttons & bit) != 0; }

bool wave_inside(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// One automatic slicing on the worker: a private copy of the list and a count of the sample,
// handed back to the GUI thread through the done flag.
class wave_display::slice_job : public synchronization::async_job {
public:
    slice_job(audio::audio_sample_source& from, tools::marker_list_ptr copy, float at)
        : source(&from), list(std::move(copy)), sensitivity(at) {}
    void execute() override {
        try {
            auto_slice_detector detector(*list, auto_slice_detector::default_window);
            detector.detect(source.get(), sensitivity);
        } catch (...) {
            // A sample that cannot be read is sliced no further; nothing is taken.
            failed = true;
        }
        done.store(true, std::memory_order_release);
    }
    audio::counted_hold<audio::audio_sample_source> source;
    tools::marker_list_ptr list;
    float sensitivity;
    bool failed = false;
    std::atomic<bool> done{false};
};

wave_display::wave_display(const CRect& size, VST::Controls::CControlListener* listener,
                           const wave_display_look& look_, audio_scrolling* scroller_)
    : audio_display_draw(size, listener, look_.background, look_.background_offset, 0, nullptr, look_.fill, look_.line,
                         wave_yellow, wave_selection, wave_green),
      look(look_), scroller(scroller_) {
    if (look.handles) look.handles->remember();
}

wave_display::~wave_display() {
    clear();
    if (look.handles) look.handles->forget();
}

// ---- what the page calls ----------------------------------------------------------------------

void wave_display::show_sample(dsp::sampler::zone_sample* shown, bool loop_on, const channel_layout_source* from) {
    if (shown != sample) {
        clear();
        if (shown && shown->has_source()) {
            // The overview comes from the kept ones, or from the worker; never read here.
            shown_inner = shown->get_source().get_source();
            if (shown_inner) feed.show(*this, shown->get_source(), *shown_inner, 0.0, 512.0f, 1.0f);
            tools::marker_list_ptr copy = shown->slices().copy_list();
            {
                const wave_exclusive guard(marker_lock);
                markers.swap(copy);
            }
            sample = shown;
            layout = from;
            slice_mode = false;
            current_marker = 0;
        }
    }
    show_loop = loop_on;
    setDirty(true);
}

void wave_display::clear() {
    // A build for a sample no longer shown goes on only when nothing else is asked for; its
    // result is not kept.
    feed.drop();
    pending_slices.reset();
    shown_inner.reset();
    sample = nullptr;
    layout = nullptr;
    take_draw_data();
    tools::marker_list_ptr old;
    {
        const wave_exclusive guard(marker_lock);
        markers.swap(old);
    }
    slice_mode = false;
    selecting = false;
    drag_mode = drag_none;
    if (scroller) scroller->stop_auto_scroll();
    setDirty(true);
}

bool wave_display::poll_overview() {
    if (!feed.poll(*this)) return false;
    setDirty(true);
    return true;
}

bool wave_display::isDirty() const {
    // The idle pass asks every view: the place to take a finished overview.
    const_cast<wave_display*>(this)->poll_overview();
    const_cast<wave_display*>(this)->poll_slicing();
    return audio_display_draw::isDirty();
}

void wave_display::reload_markers() {
    if (!sample) return;
    tools::marker_list_ptr copy = sample->slices().copy_list();
    {
        const wave_exclusive guard(marker_lock);
        markers.swap(copy);
    }
    setDirty(true);
}

void wave_display::refresh_range(int64_t first, int64_t last) {
    if (!sample || !sample->has_source()) return;
    const VST::Controls::audio_draw_data_ref data = get_draw_data();
    if (!data) return;
    data->prepare_overview(first, last + 1);
    data->request_rebuild();
    setDirty(true);
}

void wave_display::auto_slice(float sensitivity) {
    if (!sample || !slice_mode || !shown_inner) return;
    tools::marker_list_ptr copy;
    {
        const wave_shared guard(marker_lock);
        if (!markers) return;
        copy = tools::marker_list_ptr(new tools::marker_list(*markers));
    }
    const float at = std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.0f, 100.0f) : 0.0f;
    memory::intrusive_ptr<slice_job> job(new slice_job(*shown_inner, std::move(copy), at));
    // The one running goes on to its end; its result is not taken.
    if (feed.get_builder().submit(job)) pending_slices = job;
}

bool wave_display::poll_slicing() {
    if (!pending_slices || !pending_slices->done.load(std::memory_order_acquire)) return false;
    const memory::intrusive_ptr<slice_job> job = std::move(pending_slices);
    pending_slices.reset();
    if (job->failed || !sample || job->source.get() != shown_inner.get()) return false;
    // A list of its own (its markers shared): the job's list is counted by plain counts and
    // stays the job's, which may end on the worker.
    tools::marker_list_ptr taken(new tools::marker_list(*job->list));
    {
        const wave_exclusive guard(marker_lock);
        markers.swap(taken);
    }
    publish_markers();
    setDirty(true);
    return true;
}

void wave_display::publish_markers() {
    if (!sample) return;
    const wave_shared guard(marker_lock);
    if (markers) sample->slices().create(*markers);
}

tools::marker_list_ptr wave_display::get_marker_copy() const {
    const wave_shared guard(marker_lock);
    return markers ? tools::marker_list_ptr(new tools::marker_list(*markers)) : tools::marker_list_ptr();
}

// ---- geometry ---------------------------------------------------------------------------------

int64_t wave_display::sample_length() const { return sample ? sample->get_source_length() : 0; }

int64_t wave_display::frame_under(const CPoint& where) const { return frame_at_pixel(where.x - size_.left); }

int32_t wave_display::column_of(int64_t frame) const { return pixel_of_frame(frame); }

CRect wave_display::start_hit(int32_t x) const { return CRect(x - 5, size_.top, x + 6, size_.top + 10); }
CRect wave_display::end_hit(int32_t x) const { return CRect(x - 5, size_.bottom - 10, x + 6, size_.bottom); }
CRect wave_display::loop_start_hit(int32_t x) const { return CRect(x - 5, size_.top + 39, x + 6, size_.top + 49); }
CRect wave_display::crossfade_hit(int32_t x) const { return CRect(x - 5, size_.top + 58, x + 6, size_.top + 68); }
CRect wave_display::loop_end_hit(int32_t x) const { return CRect(x - 5, size_.top + 78, x + 6, size_.top + 88); }
CRect wave_display::marker_hit(int32_t x, bool locked) const {
    return CRect(x, size_.top, x + (locked ? 10 : 6), size_.top + 10);
}

void wave_display::report(int32_t tag, float value) {
    setTag(tag);
    // The value is the listener's to read as it stands (frames, pixels), not a 0..1 value.
    value_ = value;
    if (listener_) listener_->valueChanged(nullptr, this);
}

int64_t wave_display::dragged_position() const {
    if (!sample) return 0;
    const audio::loop_region& loop = sample->get_loop();
    switch (drag_mode) {
    case drag_start:
    case drag_slice_start: return sample->get_start_frame();
    case drag_end:
    case drag_slice_end: return sample->get_end_frame();
    case drag_loop_start: return loop.get_start();
    case drag_loop_end: return loop.get_end();
    case drag_crossfade: return int64_t(loop.get_end()) - int64_t(loop.get_crossfade());
    case drag_marker: {
        const wave_shared guard(marker_lock);
        const tools::marker_ptr m = markers ? markers->find_by_id(dragged_marker) : tools::marker_ptr();
        return m && !(m->get_flags() & tools::marker::flag_removed) ? m->get_start() : drag_value;
    }
    default: return drag_value;
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void wave_display::draw(CDrawContext* context) { drawRect(context, size_); }

void wave_display::draw_line(CDrawContext* context, int32_t x, const CColor& colour) {
    context->setFillColor(colour);
    context->fillRect(CRect(x, size_.top, x + 1, size_.bottom));
}

void wave_display::draw_handle(CDrawContext* context, const CPoint& image, const CRect& place) {
    if (look.handles)
        look.handles->drawTransparent(context, place, image);
}

void wave_display::drawRect(CDrawContext* context, const CRect& update) {
    const VST::Controls::clip_scope clip(context, update);
    if (getBackground()) getBackground()->draw(context, size_, bitmap_offsets[0]);
    const int32_t left = int32_t(size_.left), right = int32_t(size_.right);
    if (sample && !slice_mode && show_loop) {
        const audio::loop_region& loop = sample->get_loop();
        const int32_t a = column_of(loop.get_start()), b = column_of(loop.get_end());
        if (a < right && b > left) {
            context->setFillColor(look.loop_colour);
            context->fillRect(CRect(std::max(a, left), size_.top, std::min(b, right), size_.bottom));
        }
    }
    audio_display_draw::drawRect(context, update);
    if (is_overview_pending() && get_zoom() >= float(tools::audio_display_draw_data::overview_frames_per_column)) {
        context->setFont(look.label_font, look.label_font_size + 2);
        context->setFontColor(look.label_colour);
        context->drawString(reading_text, size_);
    }
    const VST::Controls::audio_draw_data_ref data = get_draw_data();
    if (sample && data) {
        const uint32_t channels = data->get_row_count();
        context->setFillColor(line_color);
        for (uint32_t i = 1; i < channels; ++i) {
            if (!is_channel_shown(i)) continue;
            const CCoord y = size_.top + data->get_area().top + data->get_row_offset(i) - 1;
            context->fillRect(CRect(size_.left, y, size_.right, y + 1));
        }
        if (slice_mode)
            draw_markers(context);
        else
            draw_sample_handles(context);
        draw_labels(context);
    }
    if (selecting) {
        const int32_t a = column_of(selection_start), b = column_of(selection_end);
        context->setFillColor(wave_selection);
        context->fillRect(CRect(a, size_.top, a + 1, size_.bottom));
        context->fillRect(CRect(b, size_.top, b + 1, size_.bottom));
        context->fillRect(CRect(a, size_.top, b + 1, size_.top + 1));
        context->fillRect(CRect(a, size_.bottom - 1, b + 1, size_.bottom));
    }
    setDirty(false);
}

void wave_display::draw_markers(CDrawContext* context) {
    const int32_t left = int32_t(size_.left), right = int32_t(size_.right);
    const tools::marker_list_ptr shown = sample->slices().get_markers();
    const uint64_t start = uint32_t(sample->get_start_frame()), end = uint32_t(sample->get_end_frame());
    if (shown) {
        for (std::size_t i = 0; i < shown->size(); ++i) {
            const tools::marker& m = *shown->at(i);
            const int32_t x = column_of(m.get_start());
            const uint64_t at = uint32_t(m.get_start());
            if (x < left || x > right || at <= start || at >= end) continue;
            const bool locked = (m.get_flags() & tools::marker::flag_keep) != 0;
            const CColor colour = m.get_id() == current_marker ? wave_green : locked ? wave_orange : wave_yellow;
            if (!(m.get_flags() & tools::marker::flag_removed)) draw_line(context, x, colour);
            draw_handle(context, locked ? image_locked : image_marker, marker_hit(x, locked));
        }
    }
    const int32_t s = column_of(sample->get_start_frame());
    if (s <= right && s + 6 >= left) {
        draw_line(context, s, wave_red);
        draw_handle(context, image_slice_start, CRect(s, size_.top, s + 6, size_.top + 10));
    }
    const int32_t e = column_of(sample->get_end_frame());
    if (e - 6 <= right && e >= left) {
        draw_line(context, e, wave_red);
        draw_handle(context, image_slice_end, CRect(e - 5, size_.bottom - 10, e + 1, size_.bottom));
    }
}

void wave_display::draw_sample_handles(CDrawContext* context) {
    const int32_t left = int32_t(size_.left), right = int32_t(size_.right);
    const CCoord top = size_.top;
    if (show_loop) {
        const audio::loop_region& loop = sample->get_loop();
        const int32_t a = column_of(loop.get_start());
        if (a <= right && a + 6 >= left) {
            draw_line(context, a, wave_green);
            draw_handle(context, image_loop_start, CRect(a, top + 39, a + 6, top + 49));
        }
        const int32_t x = column_of(int64_t(loop.get_end()) - int64_t(loop.get_crossfade()));
        if (x - 6 <= right && x + 6 >= left) {
            draw_line(context, x, look.crossfade_colour);
            draw_handle(context, image_crossfade, CRect(x - 5, top + 58, x + 1, top + 68));
        }
        const int32_t b = column_of(loop.get_end());
        if (b - 6 <= right && b >= left) {
            draw_line(context, b, wave_green);
            draw_handle(context, image_loop_end, CRect(b - 5, top + 78, b + 1, top + 88));
        }
    }
    const int32_t s = column_of(sample->get_start_frame());
    if (s <= right && s + 6 >= left) {
        draw_line(context, s, wave_yellow);
        draw_handle(context, image_start, CRect(s, top, s + 6, top + 10));
    }
    const int32_t e = column_of(sample->get_end_frame());
    if (e - 6 <= right && e >= left) {
        draw_line(context, e, wave_yellow);
        draw_handle(context, image_end, CRect(e - 5, size_.bottom - 10, e + 1, size_.bottom));
    }
}

void wave_display::draw_labels(CDrawContext* context) {
    const VST::Controls::audio_draw_data_ref data = get_draw_data();
    if (!data) return;
    const int32_t channels = int32_t(data->get_source().get_channels());
    dsp::sampler::audio_channel_info info = layout ? layout->get_channel_layout() : dsp::sampler::audio_channel_info();
    if (!layout || info.get_channel_count() != channels)
        info = dsp::sampler::audio_channel_info::from_channel_count(channels);
    if (info.get_layout_id() < 2) return;
    context->setFont(look.label_font, look.label_font_size);
    context->setFontColor(look.label_colour);
    for (int32_t i = 0; i < channels && i < int32_t(data->get_row_count()); ++i) {
        if (!is_channel_shown(uint32_t(i))) continue;
        const char* name = dsp::sampler::audio_channel_info::position_name(
            dsp::sampler::audio_channel_info::position_of_channel(info.get_layout_id(), i));
        if (!name || !*name) continue;
        const CCoord bottom = size_.top + data->get_area().top + data->get_row_offset(uint32_t(i)) +
                              data->get_row_height(uint32_t(i)) + 1;
        context->drawString(name, CRect(size_.right - 50, bottom - look.label_font_size, size_.right, bottom));
    }
}

// ---- the mouse --------------------------------------------------------------------------------

CMouseEventResult wave_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (getFrame()) getFrame()->setFocusView(this);
    if (!sample) return platform::gui::kMouseEventNotHandled;
    drag_mode = drag_none;
    drag_tag = -1;
    drag_value = 0;
    dragged_marker = 0;
    press_time = platform::gui::current_ticks();
    marker_drag = false;
    zoom_drag = false;
    no_preview = false;
    click_allowed = true;
    const int64_t length = sample_length();
    const bool shift = wave_has(buttons, platform::gui::kShift), option = wave_has(buttons, platform::gui::kAlt);

    if (slice_mode) {
        if (wave_inside(start_hit(column_of(sample->get_start_frame())), where)) {
            drag_mode = drag_slice_start;
            drag_value = sample->get_start_frame();
        } else if (wave_inside(end_hit(column_of(sample->get_end_frame())), where)) {
            drag_mode = drag_slice_end;
            drag_value = sample->get_end_frame();
        } else if ((shift || option) && markers) {
            {
                const wave_shared guard(marker_lock);
                // Ids first: each edit replaces markers in the list being walked.
                std::vector<std::pair<int32_t, uint32_t>> hit;
                for (std::size_t i = 0; i < markers->size(); ++i) {
                    const tools::marker& m = *markers->at(i);
                    const bool locked = (m.get_flags() & tools::marker::flag_keep) != 0;
                    if (wave_inside(marker_hit(column_of(m.get_start()), locked), where))
                        hit.emplace_back(m.get_id(), m.get_flags());
                }
                for (const auto& [id, flags] : hit) {
                    click_allowed = false;
                    const bool off = (flags & tools::marker::flag_removed) != 0;
                    const bool locked = (flags & tools::marker::flag_keep) != 0;
                    if (shift) {
                        if (off) continue;
                        markers->toggle_locked(id);
                    } else {
                        if (locked) continue;
                        if (off)
                            markers->switch_on(id);
                        else
                            markers->remove_marker(id);
                    }
                    no_preview = true;
                    current_marker = id;
                }
            }
            publish_markers();
            setDirty(true);
        } else if (markers) {
            bool hit_any = false;
            {
                const wave_shared guard(marker_lock);
                for (std::size_t i = 0; i < markers->size(); ++i) {
                    const tools::marker& m = *markers->at(i);
                    if (int64_t(m.get_start()) >= int64_t(sample->get_end_frame())) continue;
                    const bool locked = (m.get_flags() & tools::marker::flag_keep) != 0;
                    if (!wave_inside(marker_hit(column_of(m.get_start()), locked), where)) continue;
                    hit_any = true;
                    click_allowed = false;
                    if (m.get_flags() & tools::marker::flag_removed) continue;
                    if (locked) {
                        no_preview = true;
                        break;
                    }
                    drag_mode = drag_marker;
                    drag_value = m.get_start();
                    dragged_marker = current_marker = m.get_id();
                    marker_drag = true;
                    break;
                }
            }
            if (drag_mode == drag_none && !hit_any) {
                const int64_t f = frame_under(where);
                if (where.y <= size_.top + CCoord(int32_t(size_.height()) / 2) && f < int64_t(sample->get_end_frame()) &&
                    f >= 0) {
                    click_allowed = false;
                    no_preview = true;
                    drag_mode = drag_marker;
                    int32_t id;
                    {
                        const wave_exclusive guard(marker_lock);
                        id = markers->insert_copy(tools::marker(std::string(), -1, int32_t(f), int32_t(f), 0, 0));
                    }
                    drag_value = f;
                    dragged_marker = current_marker = id;
                    marker_drag = true;
                }
            }
            publish_markers();
            setDirty(true);
        }
    } else {
        const audio::loop_region& loop = sample->get_loop();
        if (wave_inside(start_hit(column_of(sample->get_start_frame())), where)) {
            drag_mode = drag_start;
        } else if (wave_inside(end_hit(column_of(sample->get_end_frame())), where)) {
            drag_mode = drag_end;
        } else if (show_loop && wave_inside(loop_start_hit(column_of(loop.get_start())), where)) {
            drag_mode = drag_loop_start;
        } else if (show_loop &&
                   wave_inside(crossfade_hit(column_of(int64_t(loop.get_end()) - int64_t(loop.get_crossfade()))), where)) {
            drag_mode = drag_crossfade;
        } else if (show_loop && wave_inside(loop_end_hit(column_of(loop.get_end())), where)) {
            drag_mode = drag_loop_end;
        }
        drag_value = dragged_position();
    }
    static constexpr int32_t tags[] = {-1, tag_start, tag_end, tag_loop_start, tag_loop_end, -1,
                                       tag_end, tag_start, -1, tag_crossfade_handle};
    drag_tag = drag_mode >= 0 && drag_mode <= drag_crossfade ? tags[drag_mode] : -1;
    (void)length;

    if (drag_mode != drag_none) {
        anchor_point = last_point = where;
        anchor_frame = frame_under(where);
        zoom_at_press = get_zoom();
        zoom_drag = false;
    } else {
        if (!click_allowed) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        anchor_point = last_point = where;
        anchor_frame = frame_under(where);
        selection_start = selection_end = std::clamp<int64_t>(anchor_frame, 0, sample_length());
    }
    return onMouseMoved(where, buttons);
}

void wave_display::shift_zoom_drag(const CPoint& where) {
    if (!zoom_drag) {
        zoom_drag = true;
        anchor_point = where;
        if (scroller) scroller->stop_auto_scroll();
    }
    const int32_t dy = int32_t(last_point.y - where.y);
    if (dy >= -2 && dy <= 2) return;
    drag_value = dragged_position();
    const double before = frame_to_pixel(double(drag_value));
    const double steps = std::trunc(double(dy) / 3.0) * 100.0;
    const double zoom = std::max(VST::Controls::step_value_by_decade(steps, get_zoom(), 100.0, 0.0), 1.0);
    set_zoom(float(zoom));
    report(tag_zoom, float(zoom));
    const double scroll = std::max(0.0, frame_to_column(double(drag_value)) - before);
    set_scroll_offset(scroll);
    report(tag_scroll, float(scroll));
    last_point = where;
}

void wave_display::apply_drag(const CPoint& where) {
    const int64_t length = sample_length();
    const int64_t value = std::max<int64_t>(frame_under(where) + drag_value - anchor_frame, 0);
    value_ = float(value);
    if (marker_drag) {
        {
            const wave_exclusive guard(marker_lock);
            if (markers) markers->move_marker(dragged_marker, int32_t(std::min<int64_t>(value, INT32_MAX)));
        }
        publish_markers();
        setDirty(true);
    } else if (drag_mode == drag_slice_start) {
        sample->set_start_frame(int32_t(std::min(value, length)));
        report(tag_start, float(sample->get_start_frame()));
    } else if (drag_mode == drag_slice_end) {
        sample->set_end_frame(int32_t(std::min(value, length)));
        report(tag_end, float(sample->get_end_frame()));
    } else if (drag_tag != -1) {
        report(drag_tag, float(value));
    }
}

CMouseEventResult wave_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!sample) return platform::gui::kMouseEventNotHandled;
    if (drag_mode != drag_none) {
        if (!wave_has(buttons, platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
        if (wave_has(buttons, platform::gui::kShift)) {
            shift_zoom_drag(where);
            return platform::gui::kMouseEventHandled;
        }
        if (zoom_drag) {
            anchor_point = where;
            anchor_frame = frame_under(where);
            drag_value = dragged_position();
            zoom_drag = false;
        }
        if (scroller) {
            if (where.x < size_.left)
                scroller->start_auto_scroll(-std::min(int32_t(4 * (size_.left - where.x)), max_scroll_speed));
            else if (where.x >= size_.right)
                scroller->start_auto_scroll(std::min(int32_t(4 * (where.x - size_.right)), max_scroll_speed));
            else
                scroller->stop_auto_scroll();
        }
        if (where != last_point || (scroller && scroller->is_auto_scrolling())) apply_drag(where);
        last_point = where;
        return platform::gui::kMouseEventHandled;
    }
    if (!click_allowed || !wave_has(buttons, platform::gui::kLButton)) return platform::gui::kMouseEventHandled;
    if (where != last_point) {
        if (selecting || std::fabs(double(where.x - anchor_point.x)) > 5.0) {
            selecting = true;
            const int64_t length = sample_length();
            const int64_t f = frame_under(where);
            selection_start = std::clamp<int64_t>(std::min(anchor_frame, f), 0, length);
            selection_end = std::clamp<int64_t>(std::max(anchor_frame, f), 0, length);
            setDirty(true);
        }
    }
    last_point = where;
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult wave_display::onMouseUp(CPoint& where, const int32_t&) {
    if (!sample) return platform::gui::kMouseEventNotHandled;
    const int32_t release_time = platform::gui::current_ticks();
    if (drag_mode != drag_none) {
        if (scroller) scroller->stop_auto_scroll();
        if (marker_drag && get_zoom() != zoom_at_press) {
            const int64_t position = drag_value + frame_under(where) - anchor_frame;
            const double column = frame_to_pixel(double(position));
            const float zoom = std::max(zoom_at_press, 1.0f);
            set_zoom(zoom);
            report(tag_zoom, zoom);
            const double scroll = std::max(0.0, frame_to_column(double(drag_value)) - column);
            set_scroll_offset(scroll);
            report(tag_scroll, float(scroll));
        }
    } else if (click_allowed) {
        if (selecting) {
            const double width = get_draw_width();
            const double span = double(selection_end - selection_start);
            const double zoom = std::max(span > 0.0 && width > 0.0 ? span / width : 1.0, 1.0);
            set_zoom(float(zoom));
            report(tag_zoom, float(zoom));
            report(tag_scroll, float(frame_to_column(double(selection_start))));
            selecting = false;
            setDirty(true);
        } else {
            const int32_t held = platform::gui::ticks_between(press_time, release_time);
            if (held >= 0 && held <= preview_click_ms && !no_preview && listener_) {
                int32_t range[2] = {0, 0};
                bool found = false;
                if (slice_mode) {
                    if (const tools::marker_lookup_ptr lookup = sample->slices().get_lookup()) {
                        const int64_t f = frame_under(where);
                        if (f >= INT32_MIN && f <= INT32_MAX)
                            if (const tools::marker_ptr m = lookup->find_at(int32_t(f))) {
                                range[0] = m->get_start();
                                range[1] = m->get_end();
                                found = true;
                            }
                    }
                } else {
                    range[0] = sample->get_start_frame();
                    range[1] = sample->get_end_frame();
                    found = true;
                }
                if (found)
                    if (auto* to = dynamic_cast<VST::Controls::CVSTControlListener*>(listener_))
                        to->message(message_preview, range);
            }
        }
    }
    drag_mode = drag_none;
    if (slice_mode) {
        publish_markers();
        setDirty(true);
    }
    return platform::gui::kMouseEventHandled;
}

} // namespace VST::quendel
