#include "voice/sample_iterator.h"

#include <gtest/gtest.h>

#include "kernel_test_source.h"
#include "voice/resample_kernels.h"
#include "voice/zone_sample.h"

namespace {

using dsp::Iterators::sample_iterator;
using testing_support::generated_source;

struct segment {
    int32_t mode;
    int64_t start, end, end_back, start_back, length;
    bool operator==(const segment&) const = default;
};
segment segment_of(const sample_iterator& it) {
    return {it.segment_mode, it.segment_start, it.segment_end, it.segment_end_back, it.segment_start_back, it.segment_length};
}
std::ostream& operator<<(std::ostream& o, const segment& s) {
    return o << "{" << s.mode << ", " << s.start << ", " << s.end << ", " << s.end_back << ", " << s.start_back << ", "
             << s.length << "}";
}

TEST(SampleIterator, ConstructionSetsRangeDirectionAndFirstSegment) {
    const struct {
        const char* what;
        int64_t offset;
        bool reverse, once;
        audio::loop_region loop;
        int64_t range_start, range_end;
        double position;
        bool ascending;
        int64_t first_frame; // the source frame the page must hold
        segment first;
    } rows[] = {
        {"plain", 100, false, false, {}, 100, 1000, 100.0, true, 100, {0, 100, 1000, 0, 900, 900}},
        {"offset beyond the length", 5000, false, false, {}, 1000, 1000, 1000.0, true, -1, {0, 1000, 1000, 0, 0, 0}},
        {"reversed, offset 100", 100, true, false, {}, 0, 900, 0.0, false, 899, {0, 0, 900, 0, 900, 900}},
        {"reversed, offset beyond the length", 5000, true, false, {}, 0, 0, 0.0, false, -1, {0, 0, 0, 0, 0, 0}},
        {"forward loop", 0, false, false, {1, 100, 200, 0, 0}, 0, 1000, 0.0, true, 0, {1, 100, 200, 800, 900, 100}},
        {"forward/backward loop", 0, false, false, {2, 100, 200, 0, 0}, 0, 1000, 0.0, true, 0, {2, 100, 200, 800, 900, 99}},
        {"forward/backward of 2 frames plays forward", 0, false, false, {2, 100, 102, 0, 0}, 0, 1000, 0.0, true, 0, {1, 100, 102, 898, 900, 2}},
        {"loop already passed", 300, false, false, {1, 100, 200, 0, 0}, 300, 1000, 300.0, true, 300, {0, 300, 1000, 0, 700, 700}},
        {"forward/backward once over the range", 600, false, true, {}, 600, 1000, 600.0, true, 600, {2, 600, 1000, 0, 400, 399}},
    };
    for (const auto& row : rows) {
        generated_source source(1000, 1, 64);
        sample_iterator it(&source, row.offset, row.reverse, row.once, 1.0f, 0.0f, row.loop);
        EXPECT_EQ(it.range_start, row.range_start) << row.what;
        EXPECT_EQ(it.range_end, row.range_end) << row.what;
        EXPECT_EQ(it.position, row.position) << row.what;
        EXPECT_EQ(it.ascending, row.ascending) << row.what;
        EXPECT_EQ(segment_of(it), row.first) << row.what;
        EXPECT_TRUE(it.active) << row.what;
        if (row.first_frame >= 0) {
            EXPECT_LE(it.page.get_first(), uint64_t(row.first_frame)) << row.what;
            EXPECT_GT(it.page.get_end(), uint64_t(row.first_frame)) << row.what;
            EXPECT_NE(it.page.get_buffer(0), nullptr) << row.what;
        }
    }
}

TEST(SampleIterator, ForwardBackwardOnceNeedsTwoFrames) {
    generated_source source(1000, 1, 64);
    sample_iterator it(&source, 999, false, true, 1.0f, 0.0f, audio::loop_region(1, 10, 20, 0, 0));
    EXPECT_EQ(it.loop.get_start(), 10); // a range of one frame leaves the loop as it was
    EXPECT_EQ(it.loop.get_end(), 20);
}

TEST(SampleIterator, RepeatsAreUsedUpAsTheLoopIsChosen) {
    generated_source source(1000, 1, 64);
    sample_iterator it(&source, 0, false, false, 1.0f, 0.0f, audio::loop_region(2, 100, 200, 0, 3));
    EXPECT_EQ(it.segment_mode, 2); // first choice at construction
    it.select_segment_forward(150);
    EXPECT_EQ(it.segment_mode, 2);
    it.select_segment_forward(150);
    EXPECT_EQ(it.segment_mode, 2);
    it.select_segment_forward(150); // the fourth finds the loop used up
    EXPECT_EQ(segment_of(it), (segment{0, 0, 1000, 0, 1000, 1000}));
    // Reverse choice: the loop counts while its start has not been passed going down.
    sample_iterator back(&source, 0, true, false, 1.0f, 0.0f, audio::loop_region(1, 100, 200, 0, 0));
    back.select_segment_reverse(899);
    EXPECT_EQ(back.segment_mode, 1);
    back.select_segment_reverse(900);
    EXPECT_EQ(back.segment_mode, 0);
}

TEST(SampleIterator, AForwardBackwardOncePlaysForwardThenBackToTheStartAndEnds) {
    generated_source source(1000, 1, 64);
    sample_iterator it(&source, 990, false, true, 1.0f, 0.0f, audio::loop_region());
    float out[64] = {};
    // Frames 990..999, then back 998..991 (990 has no partner inside the range), then the end.
    const int64_t got = dsp::Iterators::resample_channel_replacing(it, out, 64, 0, 1.0f);
    ASSERT_EQ(got, 18);
    for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(out[k], generated_source::x(990 + k, 0)) << k;
    for (int k = 10; k < got; ++k) EXPECT_FLOAT_EQ(out[k], generated_source::x(1008 - k, 0)) << k;
    EXPECT_FALSE(it.active);
}

TEST(SampleIterator, SaveAndRestoreGiveBackPositionDirectionSegmentAndPages) {
    generated_source source(5000, 2, 64);
    sample_iterator it(&source, 0, false, false, 1.0f, 0.0f, audio::loop_region(2, 100, 300, 0, 0));
    std::vector<float> a(256), b(256);
    dsp::Iterators::resample_stereo_add(it, {a.data(), b.data()}, {1, 1}, 250, 1.1f);
    it.save_state();
    const double position = it.position;
    const bool ascending = it.ascending;
    const segment seg = segment_of(it);
    const uint64_t first = it.page.get_first(), second = it.second_page.get_first();
    std::vector<float> again_a(256), again_b(256);
    dsp::Iterators::resample_stereo_add(it, {again_a.data(), again_b.data()}, {1, 1}, 256, 1.1f);
    it.restore_state();
    EXPECT_EQ(it.position, position);
    EXPECT_EQ(it.ascending, ascending);
    EXPECT_EQ(segment_of(it), seg);
    EXPECT_EQ(it.page.get_first(), first);
    EXPECT_EQ(it.second_page.get_first(), second);
    std::vector<float> replay_a(256), replay_b(256);
    dsp::Iterators::resample_stereo_add(it, {replay_a.data(), replay_b.data()}, {1, 1}, 256, 1.1f);
    EXPECT_EQ(replay_a, again_a);
    EXPECT_EQ(replay_b, again_b);
}

TEST(SampleIterator, AZonePartReversedWithAnOffsetPastItsEndReadsNothing) {
    generated_source inner(1000, 1, 64);
    dsp::sampler::zone_sample part(&inner, nullptr, "generated");
    const struct {
        int64_t offset;
        int32_t shift, limit;
        bool reverse;
        int64_t range_start, range_end;
    } rows[] = {
        {100, 0, 500, true, 0, 400},
        {900, 0, 500, true, 0, 0}, // script-set frames: clamped, never below 0
        {100, -5, -1, true, 900, 900}, // a negative shift compares as a large unsigned value
        {100, 20, 2000, false, 120, 1000},
        {600, 20, 500, false, 500, 500},
    };
    for (const auto& row : rows) {
        const int32_t plays = part.get_play_count();
        sample_iterator it(part, row.offset, row.reverse, row.shift, 1.0f, 0.0f, row.limit, false, audio::loop_region());
        EXPECT_EQ(it.range_start, row.range_start) << row.offset;
        EXPECT_EQ(it.range_end, row.range_end) << row.offset;
        EXPECT_EQ(part.get_play_count(), plays + 1);
        float out[16] = {};
        EXPECT_LE(dsp::Iterators::resample_channel_add(it, out, 16, 0, 1.0f, 1.0f), 16);
    }
}

} // namespace
