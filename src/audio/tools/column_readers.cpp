#include "audio/tools/column_readers.h"

#include <algorithm>
#include <cmath>

#include "audio/tools/sample_readers.h"

namespace Audio::tools {

namespace {

using audio::float_buffers_data_page_reference;

float sample_at(const float_buffers_data_page_reference& page, uint64_t channel, int64_t frame) noexcept {
    return page.get_buffer(channel)[uint64_t(frame) - page.get_first()];
}

} // namespace

// --- expanding ---------------------------------------------------------------------------

expanding_column_reader::expanding_column_reader(float* const* destination, uint64_t first_column, uint64_t columns,
                                                 audio::audio_sample_source& source, int64_t start_frame,
                                                 double frames_per_column)
    : destination_(destination), first_column_(first_column), columns_(columns), source_(&source),
      start_frame_(start_frame), z_(frames_per_column) {}

expanding_column_reader::~expanding_column_reader() = default;

bool expanding_column_reader::run() {
    if (!(z_ > 0.0)) return !cancelled_.load(std::memory_order_relaxed);
    const int64_t length = source_->get_length();
    const int64_t end = std::min<int64_t>(start_frame_ + int64_t(std::ceil(double(columns_) * z_)), length);
    int64_t boundary = int64_t(std::floor(double(start_frame_) / z_));
    uint64_t written = 0;
    int64_t frame = std::max<int64_t>(start_frame_, 0);
    while (frame < end && written < columns_ && !cancelled_.load(std::memory_order_relaxed)) {
        page_ = source_->get(frame);
        if (page_.empty() || !holds_frame(page_, frame)) break;
        const uint64_t channels = page_.get_buffer_count();
        const int64_t stop = std::min<int64_t>(end, int64_t(page_.get_end()));
        for (; frame < stop && written < columns_; ++frame) {
            const int64_t next = int64_t(std::floor(double(frame + 1) / z_));
            const uint64_t span = std::min<uint64_t>(uint64_t(std::max<int64_t>(next - boundary, 0)), columns_ - written);
            for (uint64_t c = 0; c < channels; ++c) {
                const float value = sample_at(page_, c, frame);
                std::fill_n(destination_[c] + first_column_ + written, span, value);
            }
            written += span;
            boundary = next;
        }
    }
    page_.reset();
    return !cancelled_.load(std::memory_order_relaxed);
}

// --- min/max -----------------------------------------------------------------------------

min_max_column_reader::min_max_column_reader(float* const* low, float* const* high, int64_t first_column,
                                             uint64_t columns, audio::audio_sample_source& source,
                                             double frames_per_column)
    : low_(low), high_(high), first_column_(first_column), columns_(columns), source_(source),
      z_(frames_per_column) {}

min_max_column_reader::~min_max_column_reader() = default;

void min_max_column_reader::run() {
    const int64_t length = source_.get_length();
    const uint32_t channels = source_.get_channels();
    uint64_t i = 0;
    for (; i < columns_; ++i) {
        const int64_t d = first_column_ + int64_t(i);
        const int64_t first = int64_t(std::floor(double(d) * z_));
        if (first < 0 || first >= length) break;
        if (!holds_frame(page_, first)) {
            page_ = source_.get(first);
            if (page_.empty() || !holds_frame(page_, first)) break;
        }
        const uint64_t count = std::min<uint64_t>(channels, page_.get_buffer_count());
        for (uint64_t c = 0; c < count; ++c) low_[c][i] = high_[c][i] = sample_at(page_, c, first);
        const int64_t end = std::min<int64_t>(int64_t(std::floor(double(d + 1) * z_)), length);
        bool complete = true;
        for (int64_t frame = first + 1; frame < end; ++frame) {
            if (!holds_frame(page_, frame)) {
                page_ = source_.get(frame);
                if (page_.empty() || !holds_frame(page_, frame)) {
                    complete = false;
                    break;
                }
            }
            for (uint64_t c = 0; c < count; ++c) {
                const float x = sample_at(page_, c, frame);
                if (x < low_[c][i])
                    low_[c][i] = x;
                else if (x > high_[c][i])
                    high_[c][i] = x;
            }
        }
        if (!complete) {
            ++i;
            break;
        }
    }
    page_.reset();
    for (; i < columns_; ++i)
        for (uint32_t c = 0; c < channels; ++c) low_[c][i] = high_[c][i] = 0.0f;
}

// --- decimating --------------------------------------------------------------------------

uint32_t decimating_column_reader::halvings(double step) noexcept {
    uint32_t k = 0;
    while (step > 1.0 && k < 62) {
        step /= 2.0;
        ++k;
    }
    return k;
}

decimating_column_reader::decimating_column_reader(float* const* destination, uint64_t first_column,
                                                   uint64_t columns, audio::audio_sample_source& source,
                                                   int64_t start_position, double step)
    : destination_(destination), first_column_(first_column), columns_(columns), source_(&source),
      start_position_(start_position), step_(step), k_(halvings(step)),
      j_(step > 0.0 ? int64_t(std::floor(double(start_position) / step)) : 0),
      end_(std::min<int64_t>(int64_t(std::floor(double(j_ + int64_t(columns)) * step)), source.get_length())) {}

decimating_column_reader::~decimating_column_reader() = default;

int64_t decimating_column_reader::position_of(int64_t j) const noexcept {
    const int64_t position = int64_t(std::floor(double(j) * step_));
    return position & ~((int64_t(1) << k_) - 1);
}

bool decimating_column_reader::run() {
    int64_t position = start_position_;
    uint64_t written = 0;
    const auto advance = [&] {
        ++j_;
        position = position_of(j_);
    };
    while (position < end_ && written < columns_ && !cancelled_.load(std::memory_order_relaxed)) {
        page_ = source_->get(position);
        if (page_.empty() || page_.get_buffer_count() == 0 || !holds_frame(page_, position)) {
            page_.reset();
            return false;
        }
        const uint64_t channels = page_.get_buffer_count();
        const int64_t stop = std::min<int64_t>(end_, int64_t(page_.get_end()));
        while (position < stop && holds_frame(page_, position) && written < columns_) {
            for (uint64_t c = 0; c < channels; ++c)
                destination_[c][first_column_ + written] = sample_at(page_, c, position);
            ++written;
            advance();
        }
    }
    page_.reset();
    return !cancelled_.load(std::memory_order_relaxed);
}

} // namespace Audio::tools
