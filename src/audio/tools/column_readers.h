#pragma once
// The readers that fill a waveform display's columns from a sample source, one per zoom
// range: expanding (a frame spans one column or more), min/max (a column spans a few frames)
// and decimating (one overview value per column). Each is built for one request, run once,
// and holds one page reference at a time.
#include <atomic>
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"

namespace Audio::tools {

// Frames per column z at most 1: each frame's sample is held over the 1 / z columns it
// covers, without interpolation.
class expanding_column_reader {
public:
    expanding_column_reader(float* const* destination, uint64_t first_column, uint64_t columns,
                            audio::audio_sample_source& source, int64_t start_frame, double frames_per_column);
    ~expanding_column_reader();

    // False when cancelled; columns beyond the end of the source are not written.
    bool run();
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

private:
    float* const* destination_;
    uint64_t first_column_;
    uint64_t columns_;
    audio::counted_hold<audio::audio_sample_source> source_;
    int64_t start_frame_;
    double z_;
    std::atomic<bool> cancelled_{false};
    audio::float_buffers_data_page_reference page_;
};

// z above 1 and below 128: column d (absolute) covers the frames from floor(d z) up to
// floor((d + 1) z); its low and high are the extremes of those frames, written to element
// d - first_column of every channel's arrays. Columns past the source get 0.
class min_max_column_reader {
public:
    min_max_column_reader(float* const* low, float* const* high, int64_t first_column, uint64_t columns,
                          audio::audio_sample_source& source, double frames_per_column);
    ~min_max_column_reader();

    void run();

private:
    float* const* low_;
    float* const* high_;
    int64_t first_column_;
    uint64_t columns_;
    audio::audio_sample_source& source_;
    double z_;
    audio::float_buffers_data_page_reference page_;
};

// For the overview source, z of 128 and more, with step s = z / 128: one value per column,
// read at one position (floor(j s) with its lowest k bits cleared, k the halvings that bring
// s to 1 or below), not the largest of the values it spans.
class decimating_column_reader {
public:
    decimating_column_reader(float* const* destination, uint64_t first_column, uint64_t columns,
                             audio::audio_sample_source& source, int64_t start_position, double step);
    ~decimating_column_reader();

    // False when cancelled or when a page is empty; columns left over are not written.
    bool run();
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

    // The halvings that bring step to 1 or below.
    static uint32_t halvings(double step) noexcept;

private:
    int64_t position_of(int64_t j) const noexcept;

    float* const* destination_;
    uint64_t first_column_;
    uint64_t columns_;
    audio::counted_hold<audio::audio_sample_source> source_;
    int64_t start_position_;
    double step_;
    uint32_t k_;
    int64_t j_;
    int64_t end_;
    std::atomic<bool> cancelled_{false};
    audio::float_buffers_data_page_reference page_;
};

} // namespace Audio::tools
