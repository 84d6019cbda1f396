#include "audio/pitchtime/soloist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/pitchtime/elastique_error.h"
#include "base/test_error_text.h"
#include "fake_kit.h"
#include "watched_source.h"

namespace {

using namespace pitchtime_testing;
using elastique::soloist;

constexpr int64_t chunk = 32;

struct fake_setup {
    fake_log log;
    fake_kit kit{&log};
    elastique::synthesis_context context{kit, false};

    std::unique_ptr<soloist> make(audio::audio_sample_source& source, int64_t end_frame,
                                  const audio::loop_region& loop = {}) {
        return std::make_unique<soloist>(source, end_frame, memory::counted_ptr<elastique::pitch_mark_instance>(),
                                         int(chunk), loop, memory::heap_memory::instance(), context);
    }
};

// Output rows for one call per channel, and what every call gave back.
struct renders {
    std::vector<std::vector<float>> out;
    std::vector<bool> results;
    std::vector<bool> playing;
};

renders render_calls(soloist& s, uint32_t channels, int calls) {
    renders r;
    r.out.assign(channels, {});
    std::vector<std::vector<float>> block(channels, std::vector<float>(chunk, -7.0f));
    std::vector<float*> pointers(channels);
    for (uint32_t c = 0; c < channels; ++c) pointers[c] = block[c].data();
    for (int i = 0; i < calls; ++i) {
        const bool more = s.render(pointers.data(), chunk);
        r.results.push_back(more);
        r.playing.push_back(s.is_playing());
        if (!more) continue;
        for (uint32_t c = 0; c < channels; ++c) r.out[c].insert(r.out[c].end(), block[c].begin(), block[c].end());
    }
    return r;
}

// The source frame fed at each input frame when playing from start around the loop.
std::vector<int64_t> looped_frames(int64_t start, int64_t loop_start, int64_t loop_end, int64_t count) {
    std::vector<int64_t> frames;
    for (int64_t p = start; int64_t(frames.size()) < count;) {
        frames.push_back(p);
        if (++p == loop_end) p = loop_start;
    }
    return frames;
}

TEST(Soloist, LoopFeedRunsAcrossTheLoopEndAndTellsWhereTheInputGoesOn) {
    struct loop_case {
        int64_t loop_start, loop_end;
        uint64_t page_frames;
        uint32_t channels;
        std::pair<int64_t, int64_t> first_told; // (input frames fed before, frame)
    };
    const loop_case cases[] = {
        // The call that crosses the loop end is gathered and told the new position after it.
        {1000, 2000, 1 << 20, 1, {2016, 1016}},
        // A call that ends on the loop end is read in place; the position is told at once.
        {1000, 2016, 1 << 20, 2, {2016, 1000}},
        // Page ends as well as the loop end go through the scratch rows.
        {1000, 2000, 256, 2, {2016, 1016}},
        {37, 301, 100, 1, {320, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop_end);
        fake_setup setup;
        watched_source source(3000, c.channels, c.page_frames);
        auto s = setup.make(source, 3000, audio::loop_region(1, int32_t(c.loop_start), int32_t(c.loop_end), 0, 0));
        const int calls = 200;
        const renders r = render_calls(*s, c.channels, calls);

        // One chunk more: a position told after the last call names the frame fed next.
        const auto expected = looped_frames(0, c.loop_start, c.loop_end, (calls + 1) * chunk);
        ASSERT_EQ(setup.log.fed.size(), size_t(calls * chunk));
        for (size_t k = 0; k < setup.log.fed.size(); ++k) ASSERT_EQ(setup.log.fed[k], frame_value(expected[k], 0)) << k;
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (size_t k = 0; k < setup.log.fed.size(); k += 97) EXPECT_EQ(r.out[ch][k], frame_value(expected[k], ch));
        EXPECT_TRUE(std::all_of(r.results.begin(), r.results.end(), [](bool b) { return b; }));
        EXPECT_TRUE(std::all_of(r.playing.begin(), r.playing.end(), [](bool b) { return b; }));

        ASSERT_FALSE(setup.log.positions_told.empty());
        EXPECT_EQ(setup.log.positions_told.front(), c.first_told);
        // Every position told is the source frame of the next input frame.
        for (const auto& [fed_before, frame] : setup.log.positions_told)
            EXPECT_EQ(frame, expected[size_t(fed_before)]) << fed_before;
    }
}

TEST(Soloist, TheFramesAroundALoopFrom1000To2000Run1998To1001) {
    fake_setup setup;
    watched_source source(3000, 1, 1 << 20);
    auto s = setup.make(source, 3000, audio::loop_region(1, 1000, 2000, 0, 0));
    render_calls(*s, 1, 64);
    const auto& fed = setup.log.fed;
    const float around[] = {1999.0f, 2000.0f, 1001.0f, 1002.0f}; // frames 1998, 1999, 1000, 1001
    EXPECT_NE(std::search(fed.begin(), fed.end(), std::begin(around), std::end(around)), fed.end());
}

TEST(Soloist, InputEndsWithZerosAndRenderTurnsFalseOnceTheSynthesisIsDone) {
    struct end_case {
        int64_t length, end_frame, start;
        uint64_t page_frames;
        int64_t finish_after;
    };
    const end_case cases[] = {
        {1000, 1000, 0, 1 << 20, 1064}, // the call that crosses the end is padded with zeros
        {1000, 960, 0, 1 << 20, 1000},  // the end falls on a call boundary, read in place
        {1000, 700, 0, 256, 800},       // an end frame before the source's end, across pages
        {1000, 1000, 300, 128, 800},    // playing from a set position
        {1000, 1500, 0, 1 << 20, 1100}, // an end frame past the source: its end counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end_frame);
        fake_setup setup;
        setup.log.finish_after = c.finish_after;
        watched_source source(c.length, 1, c.page_frames);
        auto s = setup.make(source, c.end_frame);
        if (c.start != 0) s->set_position(c.start);
        const int calls = int(c.finish_after / chunk) + 4;
        const renders r = render_calls(*s, 1, calls);

        const int64_t real = std::min(c.end_frame, c.length) - c.start;
        const int true_calls = int((c.finish_after + chunk - 1) / chunk);
        for (int i = 0; i < calls; ++i) {
            EXPECT_EQ(r.results[size_t(i)], i < true_calls) << i;
            EXPECT_EQ(r.playing[size_t(i)], (i + 1) * chunk < real) << i;
        }
        ASSERT_EQ(int64_t(setup.log.fed.size()), true_calls * chunk);
        for (int64_t k = 0; k < int64_t(setup.log.fed.size()); ++k)
            ASSERT_EQ(setup.log.fed[size_t(k)], k < real ? frame_value(c.start + k, 0) : 0.0f) << k;
        EXPECT_EQ(r.out[0], setup.log.fed);
        EXPECT_TRUE(s->has_finished());
    }
}

TEST(Soloist, ALoopedRendererGoesOnWhenTheSynthesisRunsOutOfMarks) {
    fake_setup setup;
    setup.log.finish_after = 500;
    watched_source source(3000, 1, 1 << 20);
    auto s = setup.make(source, 3000, audio::loop_region(1, 100, 2000, 0, 0));
    const renders r = render_calls(*s, 1, 17);
    // The need turns negative at 512 fed frames: the renderer jumps to the loop start and
    // asks again, which this kit still refuses.
    EXPECT_EQ(std::count(r.results.begin(), r.results.end(), true), 16);
    EXPECT_FALSE(r.results.back());
    ASSERT_EQ(setup.log.positions_told.size(), 1u);
    EXPECT_EQ(setup.log.positions_told.front(), std::make_pair(int64_t(512), int64_t(100)));
    EXPECT_FALSE(s->is_playing());
}

TEST(Soloist, PreReadsAQuarterSecondAheadOfTheReadPosition) {
    fake_setup setup;
    watched_source source(100000, 1, 1 << 20);
    auto s = setup.make(source, 100000);
    s->set_position(5000);
    render_calls(*s, 1, 3);
    ASSERT_EQ(source.pre_reads.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(source.pre_reads[i].first, 5000 + int64_t(i) * chunk);
        EXPECT_EQ(source.pre_reads[i].frames, 44100 / 4);
        EXPECT_TRUE(source.pre_reads[i].forward);
    }
}

TEST(Soloist, SettingsReachTheSynthesisAfterItsReset) {
    fake_setup setup;
    watched_source source(1000, 1, 1 << 20);
    setup.log.pitch = setup.log.time = 3.0f;
    setup.log.option = true;
    auto s = setup.make(source, 1000);
    EXPECT_EQ(setup.log.pitch, 1.0f);
    EXPECT_EQ(setup.log.time, 1.0f);
    EXPECT_FALSE(setup.log.option);
    s->set_pitch_factor(2.0f);
    s->set_time_factor(0.5f);
    s->set_option(true);
    EXPECT_EQ(setup.log.pitch, 2.0f);
    EXPECT_EQ(setup.log.time, 0.5f);
    EXPECT_TRUE(setup.log.option);
    EXPECT_TRUE(s->is_playing());
    EXPECT_FALSE(s->has_finished());
}

TEST(Soloist, AKitFailureRaisesTheProcessErrorWithItsNumber) {
    fake_setup setup;
    setup.log.fail_with = -1;
    watched_source source(1000, 1, 1 << 20);
    auto s = setup.make(source, 1000);
    float block[chunk];
    float* out[] = {block};
    EXPECT_EQ(testing_support::error_text([&] { s->render(out, chunk); }),
              "\xC3\x88lastique Process Error\nerror id: -1");
    try {
        s->render(out, chunk);
        ADD_FAILURE() << "no error";
    } catch (const elastique::error::elastique_error& e) {
        EXPECT_EQ(e.get_error_number(), -1);
    }
}

TEST(Soloist, ErrorTextCarriesTheNumberOnlyWhenThereIsOne) {
    const struct {
        int number;
        const char* text;
    } rows[] = {{-1, "E\nerror id: -1"}, {0, "E"}, {7, "E\nerror id: 7"}};
    for (const auto& row : rows) EXPECT_STREQ(elastique::error::elastique_error("E", row.number).what(), row.text);
}

} // namespace
