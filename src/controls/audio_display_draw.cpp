#include "controls/audio_display_draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "audio/display/overview_sample_source.h"
#include "controls/clip_scope.h"
#include "controls/control_bounds.h"

namespace VST::Controls {

namespace {

using exclusive_guard = std::unique_lock<synchronization::ticket_lock>;
using shared_guard = std::shared_lock<synchronization::ticket_lock>;

// Owns the overview the record reads from. A base listed before the record, so the overview is
// built first and deleted only after the record let go of its count.
struct overview_owner {
    std::shared_ptr<tools::overview_sample_source> overview;
};

class display_record : private overview_owner, public tools::audio_display_draw_data {
public:
    display_record(std::shared_ptr<tools::overview_sample_source> built, audio::audio_sample_source& source,
                   const tools::display_area& area, double position, double zoom, double amplitude_range)
        : overview_owner{std::move(built)}, tools::audio_display_draw_data(
                                                source, overview_owner::overview.get(), area, ~uint32_t(0),
                                                position, zoom, amplitude_range) {}
};

tools::display_area area_of(const CRect& size) {
    return {int32_t(size.left), 0, int32_t(size.right), int32_t(size.height())};
}

} // namespace

audio_display_draw::audio_display_draw(const CRect& size, CControlListener* listener, CBitmap* background,
                                       const CPoint& bitmap_offset, uint32_t style,
                                       const memory::virtual_allocator<float>* overview_context_,
                                       const CColor& fill_color_, const CColor& line_color_,
                                       const CColor& marker_color_, const CColor& selection_color_,
                                       const CColor& cursor_color_)
    : CVSTControl(size, listener, 0, background,
                  [&] {
                      control_setup setup;
                      setup.bitmap_offsets[0] = bounds::offset(bitmap_offset);
                      setup.style = style;
                      setup.transparent_bitmaps = true;
                      setup.enabled = true;
                      return setup;
                  }()),
      fill_color(fill_color_), line_color(line_color_), marker_color(marker_color_),
      selection_color(selection_color_), cursor_color(cursor_color_), overview_context(overview_context_) {}

audio_display_draw::~audio_display_draw() {
    take_draw_data();
}

bool audio_display_draw::set_audio_source(audio::audio_sample_source* source, double position, float zoom,
                                          float, float amplitude_range) {
    {
        const shared_guard guard(lock);
        if (source == current_source) return false;
    }
    // The buffer sets of the record take at least one channel.
    if (!source || source->get_channels() == 0) return false;

    // Built outside the lock: it reads the whole source for its overview.
    std::shared_ptr<tools::overview_sample_source> overview;
    if (source->get_channels() <= max_lanes)
        overview = std::make_shared<tools::overview_sample_source>(
            *source, overview_context ? *overview_context : memory::virtual_allocator<float>());
    audio_draw_data_ref record(
        new display_record(std::move(overview), *source, area_of(size_), position, zoom, amplitude_range));
    {
        const exclusive_guard guard(lock);
        draw_data.swap(record);
        current_source = source;
    }
    // The old record (now in `record`) is let go of here, outside the lock.
    record.reset();
    setDirty(true);
    return true;
}

bool audio_display_draw::set_audio_source_with(audio::audio_sample_source* source, tools::overview_ref overview,
                                               bool overview_pending, double position, float zoom,
                                               float amplitude_range) {
    if (!source || source->get_channels() == 0) return false;
    audio_draw_data_ref record(
        new display_record(std::move(overview), *source, area_of(size_), position, zoom, amplitude_range));
    record->set_overview_pending(overview_pending);
    {
        const exclusive_guard guard(lock);
        draw_data.swap(record);
        current_source = source;
    }
    record.reset();
    setDirty(true);
    return true;
}

bool audio_display_draw::install_overview(tools::overview_ref overview) {
    const audio_draw_data_ref old = get_draw_data();
    if (!old || !overview) return false;
    audio_draw_data_ref record(new display_record(std::move(overview), old->get_source(), area_of(size_),
                                                  old->get_scroll(), old->get_frames_per_column(),
                                                  old->get_vertical_zoom()));
    record->set_channel_mask(old->get_channel_mask());
    {
        const exclusive_guard guard(lock);
        // Replaced meanwhile: the overview belongs to a record that is gone.
        if (draw_data.get() != old.get()) return false;
        draw_data.swap(record);
    }
    record.reset();
    setDirty(true);
    return true;
}

bool audio_display_draw::is_overview_pending() const {
    const shared_guard guard(lock);
    return draw_data && draw_data->is_overview_pending();
}

void audio_display_draw::take_draw_data() {
    audio_draw_data_ref old;
    {
        const exclusive_guard guard(lock);
        draw_data.swap(old);
        current_source = nullptr;
    }
    old.reset();
    setDirty(true);
}

audio_draw_data_ref audio_display_draw::get_draw_data() const {
    const shared_guard guard(lock);
    return draw_data;
}

uint32_t audio_display_draw::get_channel_count() const {
    const shared_guard guard(lock);
    return draw_data ? draw_data->get_source().get_channels() : 0;
}

bool audio_display_draw::is_channel_shown(uint32_t channel) const {
    const shared_guard guard(lock);
    return draw_data && (draw_data->get_channel_mask() >> (channel % 32) & 1) != 0;
}

float audio_display_draw::get_frames_per_pixel() const {
    const shared_guard guard(lock);
    if (!draw_data) return 1.0f;
    const double frames = draw_data->get_length() - draw_data->get_frame_offset();
    const int32_t width = draw_data->get_width();
    // Fewer than two columns: the whole source in one.
    if (width < 2) return float(frames);
    return float(frames / double(width - 1));
}

void audio_display_draw::set_zoom(float frames_per_pixel) {
    const double z = double(frames_per_pixel);
    if (std::isnan(z)) return;
    const shared_guard guard(lock);
    if (draw_data && draw_data->get_frames_per_column() != z) draw_data->set_frames_per_column(z);
}

double audio_display_draw::get_length() const {
    const shared_guard guard(lock);
    return draw_data ? draw_data->get_length() : 0.0;
}

double audio_display_draw::pixel_to_frame(double x) const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    return (x + draw_data->get_scroll()) * draw_data->get_frames_per_column() + draw_data->get_frame_offset();
}

double audio_display_draw::frame_to_pixel(double frame) const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    const double z = draw_data->get_frames_per_column();
    if (!(z > 0.0)) return 0.0;
    return (frame - draw_data->get_frame_offset()) / z - draw_data->get_scroll();
}

double audio_display_draw::frame_to_column(double frame) const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    const double z = draw_data->get_frames_per_column();
    if (!(z > 0.0)) return 0.0;
    return (frame - draw_data->get_frame_offset()) / z;
}

double audio_display_draw::column_to_frame(double column) const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    return column * draw_data->get_frames_per_column() + draw_data->get_frame_offset();
}

float audio_display_draw::get_zoom() const {
    const shared_guard guard(lock);
    return draw_data ? float(draw_data->get_frames_per_column()) : 1.0f;
}

double audio_display_draw::get_draw_width() const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    return double(int64_t(draw_data->get_area().right) - int64_t(draw_data->get_area().left));
}

double audio_display_draw::get_scroll_offset() const {
    const shared_guard guard(lock);
    return draw_data ? draw_data->get_scroll() : 0.0;
}

double audio_display_draw::get_total_width() const {
    const shared_guard guard(lock);
    if (!draw_data) return 0.0;
    const double z = draw_data->get_frames_per_column();
    if (!(z > 0.0)) return 0.0;
    return (draw_data->get_length() - draw_data->get_frame_offset()) / z + 1.0;
}

double audio_display_draw::get_max_scroll_offset() const {
    return get_total_width() - get_draw_width();
}

void audio_display_draw::set_channel_mask(uint32_t mask) {
    const shared_guard guard(lock);
    if (draw_data && draw_data->get_channel_mask() != mask) draw_data->set_channel_mask(mask);
}

void audio_display_draw::set_gain(double gain) {
    if (std::isnan(gain)) return;
    const shared_guard guard(lock);
    if (draw_data && draw_data->get_vertical_zoom() != gain) draw_data->set_vertical_zoom(gain);
}

void audio_display_draw::set_scroll_offset(double columns) {
    if (std::isnan(columns)) return;
    const shared_guard guard(lock);
    if (draw_data && draw_data->get_scroll() != columns) draw_data->set_scroll(columns);
}

int64_t audio_display_draw::frame_at_pixel(double x) const {
    const double f = pixel_to_frame(x) + 0.5;
    if (!(f == f)) return 0;
    return int64_t(std::clamp(f, -9.0e18, 9.0e18));
}

int32_t audio_display_draw::pixel_of_frame(int64_t frame) const {
    const double p = frame_to_pixel(double(frame));
    if (!(p == p)) return 0;
    return int32_t(std::clamp(p, -1.0e9, 1.0e9)) + int32_t(size_.left);
}

bool audio_display_draw::isDirty() const {
    if (CVSTControl::isDirty()) return true;
    const shared_guard guard(lock);
    return draw_data && draw_data->get_changed();
}

void audio_display_draw::setViewSize(const CRect& rect, bool invalidate) {
    CVSTControl::setViewSize(rect, invalidate);
    const shared_guard guard(lock);
    if (draw_data) draw_data->set_area(area_of(size_));
}

void audio_display_draw::draw(CDrawContext* context) {
    drawRect(context, size_);
}

void audio_display_draw::drawRect(CDrawContext* context, const CRect& updateRect) {
    draw_lanes(context, updateRect);
    setDirty(false);
}

void audio_display_draw::draw_lanes(CDrawContext* context, const CRect& update) {
    const audio_draw_data_ref data = get_draw_data();
    if (!data) return;
    data->update();
    const bool outline = data->get_frames_per_column() >= outline_frames_per_pixel;
    const uint32_t lanes = data->get_row_count();
    const uint32_t mask = data->get_channel_mask();
    point_scratch.reserve(size_t(std::max<CCoord>(getWidth(), 0)) * 3);
    const clip_scope restore(context);
    for (uint32_t k = 0; k < lanes && k < max_lanes; ++k) {
        if ((mask >> k & 1) == 0) continue;
        if (data->get_point_count() == 0) break;
        const CCoord lane_top = size_.top + data->get_area().top + data->get_row_offset(k);
        CRect lane(size_.left, lane_top, size_.right, lane_top + data->get_row_height(k));
        lane.bound(update);
        const clip_scope clip(context, lane);
        if (outline)
            draw_outline(context, *data, k, update);
        else
            draw_detail(context, *data, k, update);
    }
}

void audio_display_draw::take_points(const tools::display_point* points, uint64_t count, CCoord first_x,
                                     CCoord end_x, bool reversed) {
    for (uint64_t i = 0; i < count; ++i) {
        const tools::display_point& p = points[reversed ? count - 1 - i : i];
        if (p.x >= first_x && p.x < end_x) point_scratch.emplace_back(p.x, size_.top + p.y);
    }
}

void audio_display_draw::draw_outline(CDrawContext* context, const tools::audio_display_draw_data& data,
                                      uint32_t lane, const CRect& update) {
    const uint64_t n = data.get_point_count();
    point_scratch.clear();
    take_points(data.get_upper_outline(lane), n, update.left - 1, update.right + 1, false);
    take_points(data.get_lower_outline(lane), n, update.left - 1, update.right + 1, true);
    if (point_scratch.empty()) return;
    context->setFillColor(fill_color);
    context->setFrameColor(line_color);
    context->drawPolygon(point_scratch.data(), point_scratch.size(), platform::gui::kDrawFilled);
    // Open: the segment back to the first point is not drawn.
    context->drawLines(point_scratch.data(), point_scratch.size());
}

void audio_display_draw::draw_detail(CDrawContext* context, const tools::audio_display_draw_data& data,
                                     uint32_t lane, const CRect& update) {
    const uint64_t n = data.get_point_count();
    const tools::display_point* upper = data.get_upper_outline(lane);
    const tools::display_point* lower = data.get_lower_outline(lane);
    const CCoord first_x = update.left - 2, end_x = update.right + 1;
    point_scratch.clear();
    take_points(upper, n, first_x, end_x, false);
    take_points(lower, n, first_x, end_x, true);
    if (point_scratch.empty()) return;
    context->setFillColor(line_color);
    context->setFrameColor(line_color);
    context->drawPolygon(point_scratch.data(), point_scratch.size(), platform::gui::kDrawFilled);

    // The line follows the side of the lane's middle that each column lies on.
    const int32_t middle = data.get_area().top + data.get_row_offset(lane) + data.get_row_height(lane) / 2;
    point_scratch.clear();
    for (uint64_t i = 0; i < n; ++i) {
        if (upper[i].x < first_x || upper[i].x >= end_x) continue;
        const int32_t column_middle = upper[i].y + (lower[i].y - upper[i].y) / 2;
        const tools::display_point& p = column_middle >= middle ? lower[i] : upper[i];
        point_scratch.emplace_back(p.x, size_.top + p.y);
    }
    if (!point_scratch.empty()) context->drawLines(point_scratch.data(), point_scratch.size());
}

} // namespace VST::Controls
