#include "audio/display/audio_display_draw_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/display/overview_sample_source.h"
#include "audio/tools/paged_test_source.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/memory/intrusive_ptr.h"

namespace {

using namespace testing_support;
using tools::audio_display_draw_data;
using tools::display_area;

constexpr uint32_t all_channels = ~uint32_t(0);

display_area area_of(int32_t width, int32_t height) { return {10, 20, 10 + width, 20 + height}; }

float hashed(int64_t f, uint32_t c) { return float(int32_t(uint32_t(f) * 2654435761u + c * 40503u)) * 0x1p-31f; }

std::vector<float> column_values(const float* values, uint64_t count) { return std::vector<float>(values, values + count); }

std::vector<std::string> outline(const tools::display_point* points, uint64_t count) {
    std::vector<std::string> out;
    for (uint64_t k = 0; k < count; ++k) out.push_back(std::to_string(points[k].x) + "," + std::to_string(points[k].y));
    return out;
}

// Which reader fills the columns follows the frames per column z: one held frame per column up
// to 1, the extremes of the column's frames below 128, one overview value from 128 on.
TEST(AudioDisplayDrawData, ColumnValuesByFramesPerColumn) {
    const int64_t length = 64 * 128;
    paged_test_source source(length, 1, 1000, hashed);
    tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
    const float* peaks = overview.get(0).get_buffer(0);
    const auto extremes = [&](int64_t first, int64_t end, bool high) {
        float v = hashed(first, 0);
        for (int64_t f = first; f < end; ++f) v = high ? std::max(v, hashed(f, 0)) : std::min(v, hashed(f, 0));
        return v;
    };
    struct row {
        const char* name;
        double z, scroll;
        std::vector<float> low, high;
    } rows[] = {
        {"0.5: each frame held over two columns, low equal to high", 0.5, 0.0,
         {hashed(0, 0), hashed(0, 0), hashed(1, 0), hashed(1, 0), hashed(2, 0), hashed(2, 0)},
         {hashed(0, 0), hashed(0, 0), hashed(1, 0), hashed(1, 0), hashed(2, 0), hashed(2, 0)}},
        {"1: one frame a column, from the scrolled frame", 1.0, 7.0,
         {hashed(7, 0), hashed(8, 0), hashed(9, 0), hashed(10, 0), hashed(11, 0), hashed(12, 0)},
         {hashed(7, 0), hashed(8, 0), hashed(9, 0), hashed(10, 0), hashed(11, 0), hashed(12, 0)}},
        {"64: the minimum and maximum of the column's 64 frames", 64.0, 2.0,
         {extremes(128, 192, false), extremes(192, 256, false), extremes(256, 320, false), extremes(320, 384, false),
          extremes(384, 448, false), extremes(448, 512, false)},
         {extremes(128, 192, true), extremes(192, 256, true), extremes(256, 320, true), extremes(320, 384, true),
          extremes(384, 448, true), extremes(448, 512, true)}},
        {"1.5: columns of one and two frames", 1.5, 0.0,
         {hashed(0, 0), extremes(1, 3, false), hashed(3, 0), extremes(4, 6, false), hashed(6, 0), extremes(7, 9, false)},
         {hashed(0, 0), extremes(1, 3, true), hashed(3, 0), extremes(4, 6, true), hashed(6, 0), extremes(7, 9, true)}},
        {"256: overview values at every second position, low the negated high", 256.0, 0.0,
         {-peaks[0], -peaks[2], -peaks[4], -peaks[6], -peaks[8], -peaks[10]},
         {peaks[0], peaks[2], peaks[4], peaks[6], peaks[8], peaks[10]}},
        {"384 from frame 640: overview positions 5, 4, 8, 12, 12, 16", 384.0, 640.0 / 384.0,
         {-peaks[5], -peaks[4], -peaks[8], -peaks[12], -peaks[12], -peaks[16]},
         {peaks[5], peaks[4], peaks[8], peaks[12], peaks[12], peaks[16]}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        audio_display_draw_data data(source, &overview, area_of(6, 100), all_channels, r.scroll, r.z, 1.0);
        data.update();
        EXPECT_FALSE(data.get_changed());
        ASSERT_GE(data.get_column_count(), 6u);
        EXPECT_EQ(column_values(data.get_low_values(0), 6), r.low);
        EXPECT_EQ(column_values(data.get_high_values(0), 6), r.high);
    }
    EXPECT_TRUE(source.all_released());
}

TEST(AudioDisplayDrawData, RowLayoutByShownChannels) {
    struct row {
        const char* name;
        uint32_t channels, mask;
        int32_t height;
        std::vector<int32_t> offsets, heights;
        int32_t scale;
    } rows[] = {
        {"two shown channels in 101 pixels: rows of 50, a one-pixel gap", 2, all_channels, 101, {0, 51}, {50, 50}, 50},
        {"a hidden channel shares the next one's offset", 3, 0b101, 101, {0, 51, 51}, {50, 50, 50}, 50},
        {"one channel takes the whole height", 1, all_channels, 100, {0}, {100}, 100},
        {"no channel shown", 2, 0, 100, {0, 0}, {100, 100}, 100},
        {"three shown channels in 100 pixels", 3, all_channels, 100, {0, 34, 67}, {33, 32, 33}, 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        paged_test_source source(1000, r.channels, 1000, hashed);
        audio_display_draw_data data(source, nullptr, area_of(50, r.height), r.mask, 0.0, 10.0, 1.0);
        data.update();
        ASSERT_EQ(data.get_row_count(), r.channels);
        for (uint32_t c = 0; c < r.channels; ++c) {
            EXPECT_EQ(data.get_row_offset(c), r.offsets[c]) << c;
            EXPECT_EQ(data.get_row_height(c), r.heights[c]) << c;
        }
        EXPECT_EQ(data.get_scale(), r.scale);
    }
}

TEST(AudioDisplayDrawData, PixelRowsTouchTheirNeighboursAndOutlinesCloseTheShape) {
    std::vector<float> samples = {0.5f, -0.5f, 0.1f, 0.1f};
    float* buffers[] = {samples.data()};
    audio::static_buffer_sample_source source(buffers, 4, 1, 0, 44100.0f);
    struct row {
        const char* name;
        int32_t width;
        std::vector<std::string> upper, lower;
    } rows[] = {
        // Scale 100, so a value v gives -50 v. Column 1 lies wholly below column 0: its top
        // is drawn up to meet it. Fewer columns than the range: the last rows are repeated.
        {"part of the range", 4, {"10,45", "11,46", "12,65", "13,65", "14,65"},
         {"10,45", "11,95", "12,65", "13,65", "14,65"}},
        // The whole range and one column past it (silent, joined upward): closed on the centre.
        {"the whole range", 10, {"10,45", "11,46", "12,65", "13,65", "14,66", "15,70"},
         {"10,45", "11,95", "12,65", "13,65", "14,70", "15,70"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        audio_display_draw_data data(source, nullptr, area_of(r.width, 100), all_channels, 0.0, 1.0, 1.0);
        data.update();
        ASSERT_EQ(data.get_point_count(), r.upper.size());
        EXPECT_EQ(outline(data.get_upper_outline(0), data.get_point_count()), r.upper);
        EXPECT_EQ(outline(data.get_lower_outline(0), data.get_point_count()), r.lower);
    }
}

// Columns whose frames lie in pages of 64 frames, 64 frames a column: each column read costs
// exactly one page, so the pages asked for count the columns read.
TEST(AudioDisplayDrawData, ScrollingReadsOnlyTheNewColumnsAndZoomReadsNone) {
    paged_test_source source(64 * 100, 1, 64, hashed);
    const int32_t width = 20;
    memory::intrusive_ptr<audio_display_draw_data> data(
        new audio_display_draw_data(source, nullptr, area_of(width, 80), all_channels, 0.0, 64.0, 1.0));
    data->update();
    EXPECT_EQ(source.gets, width);

    // The same columns as a display that starts there; pixel rows from column 1 on (column 0
    // of a new display is never joined to a left neighbour).
    const auto same_as_fresh = [&](double scroll) {
        audio_display_draw_data fresh(source, nullptr, area_of(width, 80), all_channels, scroll, 64.0,
                                      data->get_vertical_zoom());
        fresh.update();
        EXPECT_EQ(column_values(data->get_low_values(0), width), column_values(fresh.get_low_values(0), width));
        EXPECT_EQ(column_values(data->get_high_values(0), width), column_values(fresh.get_high_values(0), width));
        for (int32_t k = 1; k < width; ++k) {
            EXPECT_EQ(data->get_pixel_rows(0)[k].top, fresh.get_pixel_rows(0)[k].top) << k;
            EXPECT_EQ(data->get_pixel_rows(0)[k].bottom, fresh.get_pixel_rows(0)[k].bottom) << k;
        }
    };
    struct step {
        const char* name;
        double scroll;
        int reads;
    } steps[] = {
        {"3 columns toward later frames", 3.0, 3},
        {"2 columns toward earlier frames", 1.0, 2},
        {"a fraction below half a column", 1.4, 0},
        {"more than the width: everything", 40.0, width},
        {"back by more than the width: everything", 2.0, width},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = source.gets;
        data->set_scroll(s.scroll);
        data->update();
        EXPECT_EQ(source.gets - before, s.reads);
        same_as_fresh(double(int(s.scroll + 0.5)));
    }

    // A new vertical zoom: new pixel rows and outlines, no audio read.
    const int before = source.gets;
    const int32_t top = data->get_pixel_rows(0)[5].top;
    const int32_t y = data->get_upper_outline(0)[5].y;
    data->set_vertical_zoom(0.5);
    data->update();
    EXPECT_EQ(source.gets, before);
    EXPECT_EQ(data->get_scale(), 160);
    EXPECT_NE(data->get_pixel_rows(0)[5].top, top);
    EXPECT_NE(data->get_upper_outline(0)[5].y, y);
    same_as_fresh(2.0);

    // Without a change nothing is done.
    const int settled = source.gets;
    data->update();
    EXPECT_EQ(source.gets, settled);
    data = nullptr;
    EXPECT_TRUE(source.all_released());
    EXPECT_EQ(source.get_reference_count(), 0);
}

TEST(AudioDisplayDrawData, AWiderDisplayReadsTheColumnsItGains) {
    paged_test_source source(64 * 100, 1, 64, hashed);
    audio_display_draw_data data(source, nullptr, area_of(10, 80), all_channels, 0.0, 64.0, 1.0);
    data.update();
    data.set_area(area_of(15, 80));
    data.update();
    EXPECT_EQ(source.gets, 15);
    EXPECT_EQ(data.get_point_count(), 16u);
    audio_display_draw_data fresh(source, nullptr, area_of(15, 80), all_channels, 0.0, 64.0, 1.0);
    fresh.update();
    EXPECT_EQ(column_values(data.get_high_values(0), 15), column_values(fresh.get_high_values(0), 15));
}

TEST(AudioDisplayDrawData, PreparingTheOverviewRecomputesItsRange) {
    std::vector<float> samples(128 * 64, 0.25f);
    float* buffers[] = {samples.data()};
    audio::static_buffer_sample_source source(buffers, int64_t(samples.size()), 1, 0, 44100.0f);
    tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
    audio_display_draw_data data(source, &overview, area_of(8, 80), all_channels, 0.0, 128.0, 1.0);
    data.update();
    EXPECT_EQ(data.get_high_values(0)[3], 0.25f);
    samples[3 * 128 + 5] = -0.75f;
    data.prepare_overview(3 * 128, 4 * 128);
    data.set_frames_per_column(256.0);
    data.update();
    data.set_frames_per_column(128.0);
    data.update();
    EXPECT_EQ(data.get_high_values(0)[3], 0.5f);
    EXPECT_EQ(data.get_low_values(0)[3], -0.5f);
}

// A source that says it has more channels than its pages and the rows hold.
class wide_source : public paged_test_source {
public:
    wide_source() : paged_test_source(1000, 2, 100, hashed) {}
    uint32_t get_channels() const override { return 12; }
};

TEST(AudioDisplayDrawData, OddParametersAndSourcesNeitherOverrunNorDivideByZero) {
    std::vector<float> loud = {1e30f, -std::numeric_limits<float>::infinity(), std::nanf(""), 0.5f, -1e30f};
    float* buffers[] = {loud.data()};
    audio::static_buffer_sample_source source(buffers, int64_t(loud.size()), 1, 0, 44100.0f);
    struct row {
        const char* name;
        display_area area;
        double z, scroll, zoom;
        uint64_t points;
    } rows[] = {
        {"no frames per column", area_of(10, 100), 0.0, 0.0, 1.0, 0},
        {"negative frames per column", area_of(10, 100), -4.0, 0.0, 1.0, 0},
        {"frames per column not a number", area_of(10, 100), std::nan(""), 0.0, 1.0, 0},
        {"no vertical zoom: huge values held at the pixel limit", area_of(10, 100), 1.0, 0.0, 0.0, 7},
        {"infinite and missing values", area_of(10, 100), 1.0, 0.0, 1.0, 7},
        {"no width", area_of(0, 100), 1.0, 0.0, 1.0, 0},
        {"a negative width and height", {50, 50, 10, 10}, 1.0, 0.0, 1.0, 0},
        {"an infinite scroll", area_of(10, 100), 1.0, std::numeric_limits<double>::infinity(), 1.0, 0},
        {"an infinite scroll back", area_of(10, 100), 1.0, -std::numeric_limits<double>::infinity(), 1.0, 11},
        {"scrolled before the sample", area_of(10, 100), 1.0, -3.0, 1.0, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        audio_display_draw_data data(source, nullptr, r.area, all_channels, r.scroll, r.z, r.zoom);
        data.update();
        EXPECT_EQ(data.get_point_count(), r.points);
        for (uint64_t k = 0; k < data.get_point_count(); ++k) {
            EXPECT_LE(std::abs(data.get_upper_outline(0)[k].y), 1 << 25);
            EXPECT_LE(std::abs(data.get_lower_outline(0)[k].y), 1 << 25);
        }
        data.set_scroll(2.0);
        data.set_vertical_zoom(2.0);
        data.update();
    }

    // Twelve channels said, two in the pages: rows for ten, no reader writes past its arrays.
    wide_source wide;
    for (double z : {0.5, 4.0}) {
        audio_display_draw_data data(wide, nullptr, area_of(30, 240), all_channels, 0.0, z, 1.0);
        data.update();
        EXPECT_EQ(data.get_row_count(), 10u);
        EXPECT_EQ(data.get_row_offset(9), 9 * 24 + 1);
        EXPECT_EQ(data.get_row_height(12), 0);
        EXPECT_EQ(data.get_point_count(), 31u);
        EXPECT_EQ(data.get_upper_outline(10), nullptr);
    }
}

} // namespace
