#pragma once
// What a waveform display draws, kept between draws: per pixel column and channel the lowest
// and the highest sample value under it, the pixel rows they give, the channel rows of the
// area and the two outlines of every channel. Scrolling reads only the newly exposed columns;
// a change of vertical zoom reads no audio at all.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/display/overview_sample_source.h"
#include "base/memory/buffers.h"
#include "base/memory/reference_counter.h"

namespace tools {

struct display_area {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The rows a column covers, from the row's centre line: upward negative, top not below bottom.
struct pixel_rows {
    int32_t top = 0;
    int32_t bottom = 0;
};

struct display_point {
    int32_t x = 0;
    int32_t y = 0;
};

// The display parameters; every setter marks them changed. Scroll and frames per column may be
// set from any thread while the GUI thread updates: they are stored atomically as requests,
// which an update takes as its working values.
class audio_display_info {
public:
    audio_display_info(audio::audio_sample_source& source, const display_area& area, double scroll,
                       double frames_per_column, double vertical_zoom);
    audio_display_info(const audio_display_info&) = delete;
    audio_display_info& operator=(const audio_display_info&) = delete;
    virtual ~audio_display_info();

    virtual bool get_changed() const { return changed_.load(std::memory_order_acquire); }
    virtual void set_changed(bool changed) { changed_.store(changed, std::memory_order_release); }

    void set_area(const display_area& area);
    // The first shown column, counted in columns.
    void set_scroll(double scroll);
    void set_frames_per_column(double frames_per_column);
    void set_vertical_zoom(double vertical_zoom);

    const display_area& get_area() const noexcept { return area_; }
    double get_scroll() const noexcept { return requested_scroll_.load(std::memory_order_relaxed); }
    double get_frames_per_column() const noexcept {
        return requested_frames_per_column_.load(std::memory_order_relaxed);
    }
    // The source length in frames, read at construction.
    double get_length() const noexcept { return range_end_; }
    double get_frame_offset() const noexcept { return range_start_; }
    double get_vertical_zoom() const noexcept { return vertical_zoom_; }
    int32_t get_width() const noexcept { return width_; }
    int32_t get_height() const noexcept { return height_; }
    audio::audio_sample_source& get_source() const noexcept { return *source_; }

protected:
    // Copies the requested scroll and frames per column into the working values.
    void take_requests() noexcept {
        scroll_ = requested_scroll_.load(std::memory_order_relaxed);
        frames_per_column_ = requested_frames_per_column_.load(std::memory_order_relaxed);
    }

    audio::counted_hold<audio::audio_sample_source> source_;
    display_area area_;
    double scroll_;
    double range_start_ = 0.0;
    double range_end_;
    int32_t width_ = 0;
    double frames_per_column_;
    double value_range_[2] = {-1.0, 1.0};
    int32_t height_ = 0;
    double vertical_zoom_;
    std::atomic<double> requested_scroll_;
    std::atomic<double> requested_frames_per_column_;
    std::atomic<bool> changed_{true};
};

class audio_display_draw_data : public audio_display_info, public memory::reference_counter_ex {
public:
    // Channels with a row of their own; further channels are neither laid out nor drawn.
    static constexpr uint32_t max_rows = 10;
    // At and above these frames per column a column shows one overview value.
    static constexpr double overview_frames_per_column = 128.0;

    // overview may be null: columns are then read from the source at every zoom.
    audio_display_draw_data(audio::audio_sample_source& source, overview_sample_source* overview,
                            const display_area& area, uint32_t channel_mask, double scroll, double frames_per_column,
                            double vertical_zoom);
    ~audio_display_draw_data() override;

    // Brings columns, pixel rows, row layout and outlines up to the parameters when they
    // changed, then takes the parameters as the previous ones.
    void update();
    // Recomputes the overview's values for source frames [first, end); the caller then
    // rebuilds all columns (by a change of frames per column, or a new object).
    void prepare_overview(int64_t first, int64_t end);
    // While an overview is being built elsewhere, columns of 128 frames and more are not read
    // (they stay silent), so no long read happens where the display draws.
    void set_overview_pending(bool pending) noexcept { overview_pending_ = pending; }
    bool is_overview_pending() const noexcept { return overview_pending_ && !overview_; }
    // Every column is read again at the next update (after the audio under them changed).
    void request_rebuild() {
        previous_.valid = false;
        set_changed(true);
    }

    uint32_t get_channel_mask() const noexcept { return requested_mask_.load(std::memory_order_relaxed); }
    // Bit n set: channel n is shown. Lays the rows out anew at the next update.
    void set_channel_mask(uint32_t mask);
    // Channels laid out in rows: the source's, at most max_rows.
    uint32_t get_row_count() const noexcept { return row_channels_; }
    int32_t get_row_offset(uint32_t channel) const noexcept { return channel < max_rows ? row_offsets_[channel] : 0; }
    int32_t get_row_height(uint32_t channel) const noexcept { return channel < max_rows ? row_heights_[channel] : 0; }
    // Points in each outline: the shown columns and a closing point, or 0.
    uint64_t get_point_count() const noexcept { return point_count_; }
    const display_point* get_upper_outline(uint32_t channel) const noexcept;
    const display_point* get_lower_outline(uint32_t channel) const noexcept;

    // The stored columns, for the control and for tests.
    uint64_t get_column_count() const noexcept { return columns_.recorded; }
    const float* get_low_values(uint32_t channel) const noexcept;
    const float* get_high_values(uint32_t channel) const noexcept;
    const pixel_rows* get_pixel_rows(uint32_t channel) const noexcept;
    int32_t get_scale() const noexcept { return columns_.scale; }

private:
    struct column_data {
        std::optional<memory::buffers<float>> low;
        std::optional<memory::buffers<float>> high;
        // Receives the values of channels beyond the arrays, which a reader may write.
        std::optional<memory::buffers<float>> spare;
        uint64_t capacity = 0;
        uint64_t recorded = 0;
        uint32_t channels = 0; // arrays of values: the source's channels, 1 to max_rows
        std::optional<memory::buffers<pixel_rows>> rows;
        int32_t scale = 0;
    };
    struct previous_parameters {
        double scroll = -1.0;
        display_area area{-1, -1, -1, -1};
        double frames_per_column = -1.0;
        double vertical_zoom = -1.0;
        uint32_t channel_mask = 0;
        bool valid = false;
    };

    void rebuild_columns();
    void scroll_columns();
    void read_columns(uint64_t first_column, uint64_t count, int64_t frame);
    void make_room(uint64_t columns);
    // Channel pointer tables for the readers, each moved on by offset columns.
    std::vector<float*> value_pointers(const memory::buffers<float>& set, uint64_t offset) const;
    void shift_columns(int64_t by);
    void compute_pixel_rows(uint64_t first_column, uint64_t count);
    void join_to_left(uint64_t column);
    void lay_out_rows();
    void build_outlines();
    uint32_t shown_channels() const noexcept;
    int64_t frame_at(double column) const noexcept;

    audio::counted_hold<overview_sample_source> overview_;
    column_data columns_;
    previous_parameters previous_;
    int32_t row_offsets_[max_rows] = {};
    int32_t row_heights_[max_rows] = {};
    std::optional<memory::buffers<display_point>> upper_;
    std::optional<memory::buffers<display_point>> lower_;
    uint64_t point_count_ = 0;
    uint32_t channel_mask_;
    std::atomic<uint32_t> requested_mask_;
    uint32_t row_channels_ = 0;
    bool overview_pending_ = false;
};

} // namespace tools
