#include "audio/tools/column_readers.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/tools/paged_test_source.h"

namespace {

using namespace testing_support;

float frame_value(int64_t frame, uint32_t channel) { return float(frame) * (channel == 0 ? 1.0f : -1.0f); }

TEST(ColumnReaders, ExpandingHoldsEachFrameOverTheColumnsItCovers) {
    struct row {
        double z;
        int64_t start;
        std::vector<float> columns;
    } rows[] = {
        {0.5, 0, {0, 0, 1, 1, 2, 2, 3, 3}},
        {0.3, 0, {0, 0, 0, 1, 1, 1, 2, 2}}, // frames fill 3, 3 and 4 columns
        {1.0, 5, {5, 6, 7, 8, 9, 10, 11, -1}}, // the source ends at frame 12
        {0.5, 9, {9, 9, 10, 10, 11, 11, -1, -1}}, // the source ends at frame 12
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.z);
        paged_test_source source(12, 2, 4, frame_value);
        std::vector<float> c0(10, -1.0f), c1(10, -1.0f);
        float* destination[] = {c0.data(), c1.data()};
        {
            Audio::tools::expanding_column_reader reader(destination, 2, 8, source, r.start, r.z);
            EXPECT_EQ(source.get_reference_count(), 1) << "the reader counts its source";
            EXPECT_TRUE(reader.run());
        }
        EXPECT_EQ(source.get_reference_count(), 0);
        EXPECT_EQ(std::vector<float>(c0.begin() + 2, c0.end()), r.columns);
        EXPECT_EQ(c1[2], -r.columns[0]);
        EXPECT_EQ(c0[1], -1.0f) << "nothing before the first destination column";
        EXPECT_TRUE(source.all_released());
    }
}

TEST(ColumnReaders, MinMaxGivesTheExtremesOfEachColumnAndZeroPastTheSource) {
    const std::vector<float> wave = {0.1f, -0.4f, 0.7f, 0.2f, 0.9f, -0.8f};
    paged_test_source source(6, 1, 4, [&](int64_t f, uint32_t) { return wave[f]; });
    std::vector<float> low(10, 9.0f), high(10, 9.0f);
    float* lows[] = {low.data()};
    float* highs[] = {high.data()};
    // z = 1.5: columns of frames 0, 1-2, 3, 4-5, then past the end.
    Audio::tools::min_max_column_reader(lows, highs, 0, 10, source, 1.5).run();
    EXPECT_EQ(low, (std::vector<float>{0.1f, -0.4f, 0.2f, -0.8f, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(high, (std::vector<float>{0.1f, 0.7f, 0.2f, 0.9f, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(source.all_released());

    // Absolute columns: column 2 at z = 2 covers frames 4 and 5.
    std::vector<float> one_low(1), one_high(1);
    float* l[] = {one_low.data()};
    float* h[] = {one_high.data()};
    Audio::tools::min_max_column_reader(l, h, 2, 1, source, 2.0).run();
    EXPECT_EQ(one_low[0], -0.8f);
    EXPECT_EQ(one_high[0], 0.9f);
}

TEST(ColumnReaders, DecimatingReadsOnePositionPerColumnRoundedDownToThePowerOfTwo) {
    EXPECT_EQ(Audio::tools::decimating_column_reader::halvings(1.0), 0u);
    EXPECT_EQ(Audio::tools::decimating_column_reader::halvings(2.0), 1u);
    EXPECT_EQ(Audio::tools::decimating_column_reader::halvings(3.0), 2u);
    EXPECT_EQ(Audio::tools::decimating_column_reader::halvings(4.0), 2u);

    paged_test_source overview(100, 2, 100, frame_value);
    std::vector<float> c0(8, -1.0f), c1(8, -1.0f);
    float* destination[] = {c0.data(), c1.data()};
    {
        Audio::tools::decimating_column_reader reader(destination, 0, 6, overview, 5, 3.0);
        EXPECT_TRUE(reader.run());
    }
    EXPECT_EQ(std::vector<float>(c0.begin(), c0.begin() + 7), (std::vector<float>{5, 4, 8, 12, 12, 16, -1}));
    EXPECT_EQ(c1[2], -8.0f);
    EXPECT_EQ(overview.get_reference_count(), 0);

    // Near the end: the end position cuts the run short and the rest stays unwritten.
    std::vector<float> tail(4, -1.0f);
    float* t[] = {tail.data(), c1.data()};
    EXPECT_TRUE(Audio::tools::decimating_column_reader(t, 0, 4, overview, 96, 2.0).run());
    EXPECT_EQ(tail, (std::vector<float>{96, 98, -1, -1}));
}

TEST(ColumnReaders, ACancelledReaderWritesNothingAndSaysSo) {
    paged_test_source source(12, 1, 4, frame_value);
    std::vector<float> c0(8, -1.0f);
    float* destination[] = {c0.data()};
    Audio::tools::expanding_column_reader reader(destination, 0, 8, source, 0, 0.5);
    reader.cancel();
    EXPECT_FALSE(reader.run());
    EXPECT_EQ(c0[0], -1.0f);
    Audio::tools::decimating_column_reader decimating(destination, 0, 8, source, 0, 2.0);
    decimating.cancel();
    EXPECT_FALSE(decimating.run());
}

} // namespace
