#include "audio/display/audio_display_draw_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/tools/column_readers.h"

namespace tools {

namespace {

// A pixel or frame count from a double, truncated toward zero: NaN gives 0 and values past
// the range are held at its ends, so no zoom, scroll or sample value makes the conversion
// undefined.
int64_t to_int64(double value) noexcept {
    if (!(value == value)) return 0;
    // Half the range: two of them may be subtracted.
    constexpr double limit = 4.0e18;
    return int64_t(std::clamp(value, -limit, limit));
}
int32_t to_pixels(double value) noexcept {
    if (!(value == value)) return 0;
    // Far beyond any screen, and far from overflowing when rows are added.
    constexpr double limit = 1 << 24;
    return int32_t(std::clamp(value, -limit, limit));
}

bool usable_zoom(double frames_per_column) noexcept {
    return frames_per_column > 0.0 && std::isfinite(frames_per_column);
}

} // namespace

// --- parameters ----------------------------------------------------------------------------

audio_display_info::audio_display_info(audio::audio_sample_source& source, const display_area& area, double scroll,
                                       double frames_per_column, double vertical_zoom)
    : source_(&source), area_(area), scroll_(scroll), range_end_(double(std::max<int64_t>(source.get_length(), 0))),
      width_(area.right - area.left), frames_per_column_(frames_per_column), height_(area.bottom - area.top),
      vertical_zoom_(vertical_zoom), requested_scroll_(scroll), requested_frames_per_column_(frames_per_column) {}

audio_display_info::~audio_display_info() = default;

void audio_display_info::set_area(const display_area& area) {
    // The column count follows every call; only a different area is a change to redraw.
    width_ = area.right - area.left;
    if (area.left == area_.left && area.top == area_.top && area.right == area_.right && area.bottom == area_.bottom)
        return;
    area_ = area;
    height_ = area.bottom - area.top;
    set_changed(true);
}

void audio_display_info::set_scroll(double scroll) {
    requested_scroll_.store(scroll, std::memory_order_relaxed);
    set_changed(true);
}

void audio_display_info::set_frames_per_column(double frames_per_column) {
    requested_frames_per_column_.store(frames_per_column, std::memory_order_relaxed);
    set_changed(true);
}

void audio_display_info::set_vertical_zoom(double vertical_zoom) {
    vertical_zoom_ = vertical_zoom;
    set_changed(true);
}

// --- draw data -----------------------------------------------------------------------------

audio_display_draw_data::audio_display_draw_data(audio::audio_sample_source& source, overview_sample_source* overview,
                                                 const display_area& area, uint32_t channel_mask, double scroll,
                                                 double frames_per_column, double vertical_zoom)
    : audio_display_info(source, area, scroll, frames_per_column, vertical_zoom), overview_(overview),
      channel_mask_(channel_mask), requested_mask_(channel_mask), row_channels_(std::min(source.get_channels(), max_rows)) {
    columns_.channels = std::max<uint32_t>(row_channels_, 1);
    set_changed(true);
}

audio_display_draw_data::~audio_display_draw_data() = default;

void audio_display_draw_data::set_channel_mask(uint32_t mask) {
    requested_mask_.store(mask, std::memory_order_relaxed);
    set_changed(true);
}

void audio_display_draw_data::update() {
    if (!get_changed()) return;
    // Cleared first: a setter on another thread from here on marks the next update.
    set_changed(false);
    take_requests();
    channel_mask_ = requested_mask_.load(std::memory_order_relaxed);
    const int32_t previous_width = previous_.area.right - previous_.area.left;
    const int32_t previous_height = previous_.area.bottom - previous_.area.top;
    const bool zoom_changed = !previous_.valid || vertical_zoom_ != previous_.vertical_zoom ||
                              height_ != previous_height || channel_mask_ != previous_.channel_mask;

    // The scale turns values into pixel rows: half of it either side of a row's centre line.
    const uint32_t v = shown_channels();
    const double row_height = v == 0 ? double(height_) : double(height_ - int32_t(v) + 1) / double(v);
    columns_.scale = to_pixels(row_height / vertical_zoom_);

    if (!previous_.valid || frames_per_column_ != previous_.frames_per_column) {
        rebuild_columns();
    } else {
        if (scroll_ != previous_.scroll || width_ != previous_width) scroll_columns();
        // Columns kept from before still have the rows of the old scale.
        if (zoom_changed) compute_pixel_rows(0, columns_.recorded);
    }

    if (zoom_changed) lay_out_rows();
    build_outlines();

    previous_.scroll = scroll_;
    previous_.area = area_;
    previous_.frames_per_column = frames_per_column_;
    previous_.vertical_zoom = vertical_zoom_;
    previous_.channel_mask = channel_mask_;
    previous_.valid = true;
}

void audio_display_draw_data::prepare_overview(int64_t first, int64_t end) {
    if (overview_) overview_->rebuild_range(first, end);
}

const display_point* audio_display_draw_data::get_upper_outline(uint32_t channel) const noexcept {
    return upper_ && channel < upper_->count() ? upper_->get(channel) : nullptr;
}

const display_point* audio_display_draw_data::get_lower_outline(uint32_t channel) const noexcept {
    return lower_ && channel < lower_->count() ? lower_->get(channel) : nullptr;
}

const float* audio_display_draw_data::get_low_values(uint32_t channel) const noexcept {
    return columns_.low && channel < row_channels_ ? columns_.low->get(channel) : nullptr;
}

const float* audio_display_draw_data::get_high_values(uint32_t channel) const noexcept {
    return columns_.high && channel < row_channels_ ? columns_.high->get(channel) : nullptr;
}

const pixel_rows* audio_display_draw_data::get_pixel_rows(uint32_t channel) const noexcept {
    return columns_.rows && channel < row_channels_ ? columns_.rows->get(channel) : nullptr;
}

uint32_t audio_display_draw_data::shown_channels() const noexcept {
    uint32_t v = 0;
    for (uint32_t c = 0; c < row_channels_ && c < 32; ++c)
        if (channel_mask_ >> c & 1) ++v;
    return v;
}

int64_t audio_display_draw_data::frame_at(double column) const noexcept {
    return to_int64(column * frames_per_column_ + range_start_ + 0.5);
}

void audio_display_draw_data::rebuild_columns() {
    columns_.recorded = 0;
    read_columns(0, uint64_t(std::max(width_, 0)), frame_at(scroll_));
}

void audio_display_draw_data::scroll_columns() {
    const int64_t previous_width = std::max(previous_.area.right - previous_.area.left, 0);
    const int64_t width = std::max(width_, 0);
    const int64_t d = to_int64(previous_.scroll + 0.5) - to_int64(scroll_ + 0.5);
    if (d != 0) shift_columns(d);
    if (d <= 0) {
        // Toward later frames: new columns at the right, from the previous right edge on.
        const int64_t e = frame_at(previous_.scroll + double(previous_width));
        if (e >= int64_t(range_end_)) return;
        const int64_t fresh = width - d - previous_width;
        if (fresh <= 0) return;
        if (fresh < previous_width && previous_width + d >= 0) {
            read_columns(uint64_t(previous_width + d), uint64_t(fresh), e);
            return;
        }
    } else if (d < previous_width && width <= previous_width) {
        // Toward earlier frames: new columns at the left. A display that also grew would
        // leave its right part unread, so it is rebuilt instead.
        read_columns(0, uint64_t(d), frame_at(scroll_));
        return;
    }
    rebuild_columns();
}

void audio_display_draw_data::read_columns(uint64_t first_column, uint64_t count, int64_t frame) {
    if (count == 0) return;
    make_room(first_column + count);
    memory::buffers<float>& low = *columns_.low;
    memory::buffers<float>& high = *columns_.high;
    // Columns a reader leaves unwritten (past the source) show silence.
    for (uint32_t c = 0; c < columns_.channels; ++c) {
        std::fill_n(low[c] + first_column, count, 0.0f);
        std::fill_n(high[c] + first_column, count, 0.0f);
    }
    const double z = frames_per_column_;
    audio::audio_sample_source& source = *source_;
    if (!usable_zoom(z) || (z >= overview_frames_per_column && is_overview_pending())) {
        // No frames per column: nothing to read, and nothing to divide by. Or far out with the
        // overview still to come: silent columns until it is there.
    } else if (z <= 1.0) {
        const std::vector<float*> to = value_pointers(low, 0);
        Audio::tools::expanding_column_reader(to.data(), first_column, count, source, frame, z).run();
        for (uint32_t c = 0; c < columns_.channels; ++c) std::copy_n(low[c] + first_column, count, high[c] + first_column);
    } else if (z < overview_frames_per_column || !overview_) {
        const std::vector<float*> lows = value_pointers(low, first_column);
        const std::vector<float*> highs = value_pointers(high, first_column);
        Audio::tools::min_max_column_reader(lows.data(), highs.data(), to_int64(std::round(double(frame) / z)), count,
                                            source, z)
            .run();
    } else {
        const std::vector<float*> to = value_pointers(high, 0);
        const int64_t position = to_int64(std::round(double(frame) / overview_frames_per_column));
        Audio::tools::decimating_column_reader(to.data(), first_column, count, *overview_, position,
                                               z / overview_frames_per_column)
            .run();
        for (uint32_t c = 0; c < columns_.channels; ++c)
            for (uint64_t k = first_column; k < first_column + count; ++k) low[c][k] = -high[c][k];
    }
    compute_pixel_rows(first_column, count);
}

void audio_display_draw_data::make_room(uint64_t columns) {
    columns_.recorded = std::max(columns_.recorded, columns);
    if (columns_.capacity >= columns) return;
    const uint64_t capacity = columns + 10;
    const uint64_t kept = std::min(columns_.capacity, columns);
    memory::buffers<float> low(capacity, columns_.channels), high(capacity, columns_.channels);
    memory::buffers<pixel_rows> rows(capacity, columns_.channels);
    if (columns_.low)
        for (uint32_t c = 0; c < columns_.channels; ++c) {
            std::copy_n((*columns_.low)[c], kept, low[c]);
            std::copy_n((*columns_.high)[c], kept, high[c]);
            std::copy_n((*columns_.rows)[c], kept, rows[c]);
        }
    columns_.low.emplace(std::move(low));
    columns_.high.emplace(std::move(high));
    columns_.rows.emplace(std::move(rows));
    columns_.spare.emplace(capacity, 1);
    columns_.capacity = capacity;
}

std::vector<float*> audio_display_draw_data::value_pointers(const memory::buffers<float>& set, uint64_t offset) const {
    // A reader writes every channel its source and pages give: more than the arrays hold go
    // to the spare array.
    const std::size_t table = std::max<std::size_t>({source_->get_channels(), audio::float_data_page::_max_buffers,
                                                     columns_.channels});
    std::vector<float*> pointers(table, columns_.spare->get(0) + offset);
    for (uint32_t c = 0; c < columns_.channels; ++c) pointers[c] = set[c] + offset;
    return pointers;
}

void audio_display_draw_data::shift_columns(int64_t by) {
    const uint64_t width = uint64_t(std::max(width_, 0));
    if (width == 0) return;
    make_room(width);
    const uint64_t distance = uint64_t(by < 0 ? -by : by);
    if (distance >= width) return;
    const uint64_t kept = width - distance;
    const uint64_t from = by > 0 ? 0 : distance, to = by > 0 ? distance : 0;
    for (uint32_t c = 0; c < columns_.channels; ++c) {
        std::memmove((*columns_.low)[c] + to, (*columns_.low)[c] + from, kept * sizeof(float));
        std::memmove((*columns_.high)[c] + to, (*columns_.high)[c] + from, kept * sizeof(float));
        std::memmove((*columns_.rows)[c] + to, (*columns_.rows)[c] + from, kept * sizeof(pixel_rows));
    }
}

void audio_display_draw_data::compute_pixel_rows(uint64_t first_column, uint64_t count) {
    if (count == 0 || !columns_.rows) return;
    const double h = double(columns_.scale) * 0.5;
    for (uint32_t c = 0; c < columns_.channels; ++c) {
        const float* low = (*columns_.low)[c];
        const float* high = (*columns_.high)[c];
        pixel_rows* rows = (*columns_.rows)[c];
        for (uint64_t k = first_column; k < first_column + count; ++k) {
            rows[k].top = to_pixels(-(double(high[k]) * h));
            rows[k].bottom = to_pixels(-(double(low[k]) * h));
        }
    }
    for (uint64_t k = std::max<uint64_t>(first_column, 1); k < first_column + count; ++k) join_to_left(k);
    // The stored column after the new ones meets them too.
    if (first_column + count < columns_.recorded && first_column + count > 0) join_to_left(first_column + count);
}

void audio_display_draw_data::join_to_left(uint64_t column) {
    for (uint32_t c = 0; c < columns_.channels; ++c) {
        pixel_rows* rows = (*columns_.rows)[c];
        const pixel_rows& left = rows[column - 1];
        pixel_rows& here = rows[column];
        // Neighbouring columns touch, so the outline has no gaps.
        if (here.bottom + 1 < left.top)
            here.bottom = left.top - 1;
        else if (left.bottom < here.top - 1)
            here.top = left.bottom + 1;
    }
}

void audio_display_draw_data::lay_out_rows() {
    std::fill(std::begin(row_offsets_), std::end(row_offsets_), 0);
    std::fill(std::begin(row_heights_), std::end(row_heights_), 0);
    if (row_channels_ == 0) return;
    const uint32_t shown = shown_channels();
    const double v = shown == 0 ? 1.0 : double(shown);
    int32_t f = 0;
    int32_t e = 1;
    for (uint32_t c = 0; c + 1 < row_channels_; ++c) {
        const int32_t g = to_pixels(double(e) * double(height_) / v);
        row_offsets_[c] = f;
        row_heights_[c] = g - f;
        // A hidden channel shares its offset with the next one and is not drawn.
        if (channel_mask_ >> c & 1) {
            ++e;
            f = g + 1;
        }
    }
    row_offsets_[row_channels_ - 1] = f;
    row_heights_[row_channels_ - 1] = height_ - f;
}

void audio_display_draw_data::build_outlines() {
    point_count_ = 0;
    if (row_channels_ == 0 || !usable_zoom(frames_per_column_) || !columns_.rows) return;
    const double whole_range = (range_end_ - range_start_) / frames_per_column_ + 1.0;
    const int64_t n = std::max<int64_t>(to_int64(std::min(double(width_), whole_range - scroll_)), 0);
    if (n == 0) return;
    const uint64_t shown = std::min<uint64_t>(uint64_t(n), columns_.recorded);
    if (shown == 0) return;
    // The shown columns and the closing point: never more than the width + 1.
    if (!upper_ || upper_->size() < shown + 1) {
        upper_.emplace(shown + 1, row_channels_);
        lower_.emplace(shown + 1, row_channels_);
    }
    const bool closes_on_centre = double(shown) >= whole_range;
    for (uint32_t c = 0; c < row_channels_; ++c) {
        const int32_t y0 = area_.top + row_offsets_[c] + row_heights_[c] / 2;
        const pixel_rows* rows = (*columns_.rows)[c];
        display_point* up = (*upper_)[c];
        display_point* down = (*lower_)[c];
        for (uint64_t j = 0; j < shown; ++j) {
            const int32_t x = area_.left + int32_t(j);
            up[j] = {x, y0 + rows[j].top};
            down[j] = {x, y0 + rows[j].bottom};
        }
        const int32_t x = area_.left + int32_t(shown);
        up[shown] = {x, closes_on_centre ? y0 : y0 + rows[shown - 1].top};
        down[shown] = {x, closes_on_centre ? y0 : y0 + rows[shown - 1].bottom};
    }
    point_count_ = shown + 1;
}

} // namespace tools
