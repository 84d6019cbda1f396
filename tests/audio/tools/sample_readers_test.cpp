#include "audio/tools/sample_readers.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/tools/paged_test_source.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;

float ramp_value(int64_t frame, uint32_t channel) { return float(frame) + 0.5f + 10000.0f * float(channel); }

TEST(SampleReaders, ReadWalksPagesAndCutsTheCountAtTheEnd) {
    paged_test_source source(100, 2, 16, ramp_value);
    struct row {
        int64_t start, frames, expected;
    } rows[] = {{0, 100, 100}, {10, 30, 30}, {99, 100, 1}, {15, 2, 2}, {90, 5, 5}, {5, 0, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.start);
        std::vector<float> left(r.frames + 3, -1.0f), right(r.frames + 3, -1.0f);
        float* buffers[] = {left.data(), right.data()};
        EXPECT_EQ(Audio::tools::read(buffers, 3, source, 2, r.start, r.frames), r.expected);
        EXPECT_EQ(left[2], -1.0f) << "nothing before the offset";
        for (int64_t k = 0; k < r.expected; ++k) {
            EXPECT_EQ(left[3 + k], ramp_value(r.start + k, 0));
            EXPECT_EQ(right[3 + k], ramp_value(r.start + k, 1));
        }
        EXPECT_TRUE(source.all_released());
    }
}

TEST(SampleReaders, ReadRefusesTooFewBuffersAndStartsPastTheEnd) {
    paged_test_source source(100, 2, 16, ramp_value);
    std::vector<float> one(100);
    float* buffers[] = {one.data(), one.data()};
    EXPECT_EQ(error_text([&] { Audio::tools::read(buffers, 0, source, 1, 0, 10); }),
              "Audio::tools::read() not enough buffers to load data into!\n");
    EXPECT_EQ(error_text([&] { Audio::tools::read(buffers, 0, source, 2, 100, 10); }),
              "Audio::tools::read() StartFrame is too big!");
    EXPECT_EQ(error_text([&] { Audio::tools::read(buffers, 0, source, 2, -1, 10); }),
              "Audio::tools::read() StartFrame is negative!");
    EXPECT_EQ(source.gets, 0);
}

// A destination that keeps what it is given and can be told to take less.
class recording_destination : public Audio::CAudioDataDestination {
public:
    uint32_t get_channels() const override { return 2; }
    void write(const float* const* channels, uint32_t channel_count, uint64_t offset, uint64_t frames,
               uint64_t& written) override {
        calls.push_back({offset, frames, channel_count, channels[0][0]});
        written = short_by < frames ? frames - short_by : 0;
    }
    struct call {
        uint64_t offset, frames;
        uint32_t channels;
        float first;
        bool operator==(const call&) const = default;
    };
    std::vector<call> calls;
    uint64_t short_by = 0;
};

TEST(SampleReaders, CopyHandsEachPageToTheDestinationAtTheRunningOffset) {
    paged_test_source source(40, 2, 16, ramp_value);
    recording_destination destination;
    EXPECT_EQ(Audio::tools::copy(destination, 100, source, 2, 10, 100), 30);
    const std::vector<recording_destination::call> expected = {
        {100, 6, 2, ramp_value(10, 0)}, {106, 16, 2, ramp_value(16, 0)}, {122, 8, 2, ramp_value(32, 0)}};
    EXPECT_EQ(destination.calls, expected);
    EXPECT_EQ(Audio::tools::copy(destination, 0, source, 2, 40, 5), 0) << "a start at the end copies nothing";

    EXPECT_EQ(error_text([&] { Audio::tools::copy(destination, 0, source, 1, 0, 5); }),
              "Audio::tools::copy() the source has more channels than the destination takes!");
    destination.short_by = 1;
    EXPECT_EQ(error_text([&] { Audio::tools::copy(destination, 0, source, 2, 0, 5); }),
              "Audio::tools::copy() something is wrong with writting the audio data!");
    EXPECT_TRUE(source.all_released());
}

TEST(SampleReaders, ZeroPositionSearchRunsBackToTheNearestSignChange) {
    // Pages of 4 frames: the search has to cross page boundaries backwards.
    const std::vector<float> wave = {0.5f, 0.2f, -0.1f, -0.3f, -0.2f, 0.0f, 0.4f, 0.6f, 0.3f, 0.1f, 0.2f, -0.5f};
    paged_test_source source(int64_t(wave.size()), 1, 4, [&](int64_t f, uint32_t) { return wave[f]; });
    struct row {
        const char* name;
        int64_t start, expected;
    } rows[] = {
        {"negative run back to the last non-negative", 4, 1},
        {"zero counts as non-negative", 9, 4},
        {"negative at the end", 11, 10},
        {"no change before it", 1, 0},
        {"the first frame", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Audio::tools::find_next_zero_position(source, r.start), r.expected);
    }
    paged_test_source positive(20, 1, 4, [](int64_t, uint32_t) { return 0.25f; });
    EXPECT_EQ(Audio::tools::find_next_zero_position(positive, 19), 0) << "never changes sign";
    EXPECT_EQ(error_text([&] { Audio::tools::find_next_zero_position(positive, 20); }),
              "Audio::tools::find_next_zero_position() StartFrame is too big!");
    EXPECT_TRUE(source.all_released());
}

} // namespace
