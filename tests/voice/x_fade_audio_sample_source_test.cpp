#include "voice/x_fade_audio_sample_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/direct_from_mem.h"
#include "audio/cache/stream_test_support.h"
#include "base/test_error_text.h"
#include "platform/pitchtime/allocation_probe.h"
#include "voice/voice_test_sources.h"

namespace {

using dsp::sampler::x_fade_audio_sample_source;
using testing_support::paged_test_source;

// The loop of most tests: S = 12000, E = 30000 (L = 18000), crossfade 10000, in a sample of
// 50000 frames, so the region [20000, 40000) lies whole inside it.
constexpr uint64_t length = 50000, S = 12000, E = 30000, X = 10000, L = E - S;
audio::loop_region forward_loop(int32_t x = int32_t(X)) { return audio::loop_region(1, int32_t(S), int32_t(E), x, 0); }

// What frame p of a channel must hold, from the formulas, in double precision.
double expected(const std::function<float(uint64_t)>& raw, uint64_t p, uint64_t s, uint64_t e, uint64_t x) {
    const uint64_t l = e - s;
    if (x == 0 || p < e - x || p >= e + x) return raw(p);
    if (p < e) {
        const double t = (double(p) - double(e - x)) / double(x);
        return (1 - t) * raw(p) + t * raw(p - l);
    }
    const double u = (double(p) - double(e)) / double(x);
    return (1 - u) * raw(p - l) + u * raw(p);
}

// Every frame of [from, to) read as a voice does: a reference, then the next at its end.
// Returns per channel the frames; `bounds` gets each reference's [first, end).
std::vector<std::vector<float>> read_frames(audio::audio_sample_source& source, uint64_t from, uint64_t to,
                                            std::vector<std::pair<uint64_t, uint64_t>>* bounds = nullptr) {
    std::vector<std::vector<float>> out(source.get_channels());
    for (uint64_t at = from; at < to;) {
        const audio::float_buffers_data_page_reference r = source.get(int64_t(at));
        EXPECT_LE(r.get_first(), at);
        EXPECT_GT(r.get_end(), at);
        if (bounds) bounds->push_back({r.get_first(), r.get_end()});
        const uint64_t end = std::min<uint64_t>(r.get_end(), to);
        for (uint64_t k = 0; k < out.size(); ++k)
            for (uint64_t p = at; p < end; ++p) out[k].push_back(r.get_buffer(k)[p - r.get_first()]);
        at = end;
    }
    return out;
}

void expect_matches_formula(x_fade_audio_sample_source& source, paged_test_source& raw, uint64_t from, uint64_t to,
                            uint64_t s, uint64_t e, uint64_t x) {
    const auto frames = read_frames(source, from, to);
    for (uint32_t c = 0; c < raw.get_channels(); ++c)
        for (uint64_t p = from; p < to; ++p) {
            const double want = expected([&](uint64_t f) { return raw.at(f, c); }, p, s, e, x);
            ASSERT_NEAR(frames[c][p - from], want, 2e-6) << "frame " << p << " channel " << c;
        }
}

TEST(XFadeSource, CrossfadePagesStartAtTheirPlacesAndTheLastRunsToTheRegionEnd) {
    paged_test_source inner(length, 2, 1000);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    EXPECT_EQ(source.get_crossfade_begin(), E - X);
    EXPECT_EQ(source.get_crossfade_end(), E + X);
    EXPECT_EQ(source.get_mirror_begin(), S - X);

    struct row {
        uint64_t frame, first, end;
    };
    const row rows[] = {
        {E - 10000, E - 10000, E - 5904}, // exactly at the region's begin: inside it
        {E - 5905, E - 10000, E - 5904},  {E - 5904, E - 5904, E - 1808},
        {E - 1808, E - 1808, E + 10000},  // would pass E: runs on, 11808 frames
        {E, E - 1808, E + 10000},         {E + X - 1, E - 1808, E + 10000},
    };
    for (const row& r : rows) {
        const auto ref = source.get(int64_t(r.frame));
        EXPECT_EQ(ref.get_first(), r.first) << r.frame;
        EXPECT_EQ(ref.get_end(), r.end) << r.frame;
        ASSERT_NE(ref.get_page(), nullptr);
    }
    EXPECT_EQ(source.get_current_page_count(), 3u);
    // Outside the region the inner pages, cut at its bounds.
    EXPECT_EQ(source.get(int64_t(E - X - 1)).get_end(), E - X);
    EXPECT_EQ(source.get(int64_t(E + X)).get_first(), E + X) << "the region's end lies outside it";
}

TEST(XFadeSource, EveryFrameMatchesTheDirectComputationAcrossPageBounds) {
    paged_test_source inner(length, 2, 777); // inner pages that do not line up with crossfade pages
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    expect_matches_formula(source, inner, 0, length, S, E, X);

    // The loop point joins: just before E the mirror dominates, at E it is the loop start's
    // frame, one crossfade later the material is unmixed.
    const auto at_e = source.get(int64_t(E));
    EXPECT_FLOAT_EQ(at_e.get_buffer(0)[E - at_e.get_first()], inner.at(S, 0));
    const auto last = source.get(int64_t(E + X - 1));
    EXPECT_NEAR(last.get_buffer(0)[E + X - 1 - last.get_first()], inner.at(E + X - 1, 0), 1e-4);
}

TEST(XFadeSource, NoReferenceStraddlesTheRegionBounds) {
    paged_test_source inner(length, 1, 4000);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    std::vector<std::pair<uint64_t, uint64_t>> bounds;
    read_frames(source, 0, length, &bounds);
    for (const auto& [first, end] : bounds) {
        EXPECT_FALSE(first < E - X && end > E - X) << first << ".." << end;
        EXPECT_FALSE(first < E + X && end > E + X) << first << ".." << end;
    }
}

TEST(XFadeSource, WithoutACrossfadeOnlyTheLoopEndCutsReferences) {
    struct row {
        int32_t mode, crossfade;
    };
    for (const row r : {row{0, 0}, row{1, 0}, row{0, 5000}}) {
        paged_test_source inner(length, 1, 4096);
        x_fade_audio_sample_source source(&inner, nullptr, 0);
        source.set_loop(audio::loop_region(r.mode, int32_t(S), int32_t(E), r.crossfade, 0));
        EXPECT_EQ(source.get_crossfade_begin(), E);
        EXPECT_EQ(source.get_crossfade_end(), E);
        const auto before = source.get(int64_t(E - 1));
        EXPECT_EQ(before.get_end(), E);
        const auto after = source.get(int64_t(E));
        EXPECT_EQ(after.get_first(), E);
        EXPECT_EQ(after.get_buffer(0)[0], inner.at(E, 0));
        expect_matches_formula(source, inner, 0, length, S, E, 0);
        EXPECT_EQ(source.get_current_page_count(), 0u) << "no crossfade page without a crossfade";
    }
}

TEST(XFadeSource, InMemoryAndStreamedSamplesGiveBitIdenticalFrames) {
    const uint64_t frames = 50000;
    synchronization::async_task task(256);
    task.run();
    audiofiles::cache::direct_from_mem memory(testing_support::memory_stream_wav(frames, 2),
                                              memory::heap_memory::instance(), 0);
    audiofiles::cache::direct_from_disk_async_ex streamed(task, testing_support::memory_stream_wav(frames, 2),
                                                          memory::heap_memory::instance(), 1500, 0);
    std::vector<std::vector<float>> read[2];
    int i = 0;
    for (audio::audio_sample_source* inner : {static_cast<audio::audio_sample_source*>(&memory),
                                              static_cast<audio::audio_sample_source*>(&streamed)}) {
        x_fade_audio_sample_source source(inner, nullptr, 0);
        source.set_loop(forward_loop());
        read[i++] = read_frames(source, 0, frames);
        source.clear();
    }
    ASSERT_EQ(read[0].size(), 2u);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(read[0][c].size(), read[1][c].size());
        EXPECT_EQ(std::memcmp(read[0][c].data(), read[1][c].data(), read[0][c].size() * sizeof(float)), 0);
    }
    // And the crossfade is the formula's, on the stream's own frames.
    const auto raw = [](uint64_t f) { return double(testing_support::stream_sample(f)); };
    for (uint64_t p = E - X; p < E + X; p += 97)
        EXPECT_NEAR(read[1][0][p], expected(raw, p, S, E, X), 2e-6) << p;
    task.stop();
}

TEST(XFadeSource, SetLoopKeepsTheLoopAndCrossfadeInsideTheSample) {
    paged_test_source inner(length, 1, 4096);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    struct row {
        audio::loop_region loop;
        int32_t start, end, crossfade;
        uint64_t xend;
    };
    const row rows[] = {
        // End past the sample: cut to the length, the crossfade within what is left.
        {audio::loop_region(1, 45000, 60000, 30000, 0), 45000, int32_t(length), 5000, length},
        // Crossfade longer than the loop and the start, as a damaged chunk may give.
        {audio::loop_region(1, 100, 200, 100000, 0), 100, 200, 100, 300},
        // A crossfade that would run past the sample's end ends with it.
        {audio::loop_region(1, 30000, 45000, 9000, 0), 30000, 45000, 9000, length},
    };
    for (const row& r : rows) {
        source.set_loop(r.loop);
        const audio::loop_region in_force = source.get_loop_region();
        EXPECT_EQ(in_force.get_start(), r.start);
        EXPECT_EQ(in_force.get_end(), r.end);
        EXPECT_EQ(in_force.get_crossfade(), r.crossfade);
        EXPECT_EQ(source.get_crossfade_end(), r.xend);
        // Every frame reads, none past the sample.
        const auto frames = read_frames(source, 0, length);
        EXPECT_EQ(frames[0].size(), length);
    }
}

TEST(XFadeSource, RetiredPagesStayValidWhileHeldAndGoOnceNobodyHoldsThem) {
    paged_test_source inner(length, 1, 4096);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    audio::float_buffers_data_page_reference held = source.get(int64_t(E));
    const float value = held.get_buffer(0)[E - held.get_first()];
    source.get(int64_t(E - X)); // a second page nobody keeps

    source.set_loop(forward_loop(2000));
    EXPECT_EQ(source.get_current_page_count(), 0u);
    EXPECT_EQ(source.get_retired_page_count(), 1u) << "the page nobody holds went with the change";
    EXPECT_EQ(held.get_buffer(0)[E - held.get_first()], value) << "a retired page stays readable";

    source.clear();
    EXPECT_EQ(source.get_retired_page_count(), 1u) << "still held";
    EXPECT_EQ(inner.clears, 1) << "the inner source is cleared as well";
    held.reset();
    source.clear();
    EXPECT_EQ(source.get_retired_page_count(), 0u);
    EXPECT_EQ(inner.clears, 2);
}

// A user drags the loop end while a stereo voice sounds: 300 one-frame changes used to keep
// every crossfade page the voice had read (about 19 MB). Now only what the voice holds stays.
TEST(XFadeSource, DraggingTheLoopEndUnderASoundingVoiceKeepsOnlyWhatItHolds) {
    paged_test_source inner(200000, 2, 4096);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    audio::float_buffers_data_page_reference page, second;
    for (int32_t k = 0; k < 300; ++k) {
        const int32_t end = 100000 + k;
        source.set_loop(audio::loop_region(1, 20000, end, 4000, 0));
        // The voice reads at the loop end, as it would while the user drags it.
        page = source.get(end - 10);
        second = source.get(end + 10);
        ASSERT_LE(source.get_retired_page_count(), 2u) << "after change " << k;
    }
    EXPECT_LE(source.get_current_page_count(), 2u);
    page.reset();
    second.reset();
    source.set_loop(audio::loop_region(1, 20000, 120000, 4000, 0));
    EXPECT_EQ(source.get_retired_page_count(), 0u);
}

TEST(XFadeSource, AnEmptySourceHasNoFrames) {
    x_fade_audio_sample_source source(nullptr, nullptr, 0);
    EXPECT_TRUE(source.is_empty());
    EXPECT_EQ(source.get_length(), 0);
    EXPECT_THROW(source.get(0), err::out_of_range);
    source.pre_read(0, 100, true);
    source.clear();
}

TEST(XFadeSource, AnInnerErrorWhileBuildingPassesAndListsNothing) {
    paged_test_source inner(length, 1, 4096);
    inner.fail_first = S;
    inner.fail_end = S + 4096; // mirror frames of the page at E - 1808
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    EXPECT_EQ(testing_support::error_text([&] { source.get(int64_t(E)); }),
              "paged_test_source::get() page cannot be read");
    EXPECT_EQ(source.get_current_page_count(), 0u);
    inner.fail_end = 0;
    EXPECT_EQ(source.get(int64_t(E)).get_first(), E - 1808);
}

TEST(XFadeSource, NoLockIsHeldWhileAnInnerReadWaits) {
    paged_test_source inner(length, 1, 4096);
    inner.hold_first = E;
    inner.hold_end = E + X; // the own material of the page at E - 1808
    inner.holding = true;
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    std::thread builder([&] { source.get(int64_t(E)); });
    ASSERT_TRUE(testing_support::eventually([&] { return inner.held_readers.load() == 1; }));
    // Another reader of the same zone, and the loop's owner, get through meanwhile.
    EXPECT_EQ(source.get(0).get_first(), 0u);
    EXPECT_EQ(source.get_length(), int64_t(length));
    EXPECT_EQ(source.get_current_page_count(), 0u);
    inner.holding = false;
    builder.join();
    EXPECT_EQ(source.get_current_page_count(), 1u);
}

TEST(XFadeSource, WithABuilderPreReadBuildsThePagesAndOtherReadersBuildTheRest) {
    paged_test_source inner(length, 2, 1000);
    synchronization::async_task builder(64);
    builder.run();
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_page_builder(&builder);
    source.set_loop(forward_loop());
    source.pre_read(int64_t(E - X - 50), 200, true); // touches the first crossfade page only
    source.wait_for_builds();
    EXPECT_EQ(source.get_current_page_count(), 1u);
    // A page nobody pre-read, read off the audio thread, is built by the reader itself.
    for (uint64_t at = E - X; at < E + X;) {
        const audio::float_buffers_data_page_reference r = source.get(int64_t(at));
        ASSERT_LE(r.get_first(), at);
        ASSERT_GT(r.get_end(), at);
        for (uint64_t p = at; p < r.get_end(); p += 97)
            ASSERT_NEAR(r.get_buffer(1)[p - r.get_first()], expected([&](uint64_t f) { return inner.at(f, 1); }, p, S, E, X), 2e-6);
        at = r.get_end();
    }
    EXPECT_EQ(source.get_current_page_count(), 3u);
    expect_matches_formula(source, inner, E - X - 100, E + X + 100, S, E, X);
    builder.stop();
}

TEST(XFadeSource, OnTheAudioThreadAPageNotBuiltYetIsSilenceAtOnce) {
    paged_test_source inner(length, 2, 1000);
    synchronization::async_task builder(64); // not running: nothing gets built
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_page_builder(&builder);
    source.set_wait_limit_ms(20);
    source.set_loop(forward_loop());
    const audio::float_buffers_data_page_reference r = [&] {
        const audio::audio_thread_scope audio_thread;
        pitchtime_fixture::allocation_probe probe;
        auto silent = source.get(int64_t(E - 5));
        EXPECT_EQ(probe.count(), 0u) << "the build is queued, not made";
        return silent;
    }();
    // Silence over a short window inside the crossfade page that holds the frame.
    EXPECT_LE(r.get_first(), E - 5);
    EXPECT_GT(r.get_end(), E - 5);
    EXPECT_GE(r.get_first(), E - 1808);
    for (uint64_t c = 0; c < 2; ++c)
        for (uint64_t p = r.get_first(); p < r.get_end(); ++p) ASSERT_EQ(r.get_buffer(c)[p - r.get_first()], 0.0f);
    EXPECT_EQ(source.get_current_page_count(), 0u);
    // Frames outside the crossfade region come from the sample as always.
    EXPECT_EQ(source.get(0).get_buffer(0)[5], inner.at(5, 0));
    // A reader off the audio thread waits for the queued build, and gives up after the limit
    // with an error.
    EXPECT_THROW(source.get(int64_t(E - 5)), err::runtime_error);
    builder.run();
    source.wait_for_builds();
    expect_matches_formula(source, inner, E - 100, E + 100, S, E, X);
    builder.stop();
}

TEST(XFadeSource, ABuildQueuedBeforeALoopChangeBuildsForTheLoopInForce) {
    paged_test_source inner(length, 1, 1000);
    synchronization::async_task builder(64); // started only after the loop changed
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_page_builder(&builder);
    source.set_loop(forward_loop());
    source.pre_read(int64_t(E - 100), 50, true);
    source.set_loop(forward_loop(4000));
    builder.run();
    source.wait_for_builds();
    ASSERT_EQ(source.get_current_page_count(), 1u);
    expect_matches_formula(source, inner, E - 4000, E + 4000, S, E, 4000);
    builder.stop();
}

TEST(XFadeSource, PreReadFollowsTheLoopAndAsksForCrossfadeMaterialTwice) {
    using call = paged_test_source::pre_read_call;
    struct row {
        const char* what;
        int32_t mode, crossfade;
        int64_t first, frames;
        bool forward;
        std::vector<call> calls;
    };
    const int64_t s = int64_t(S), e = int64_t(E), l = int64_t(L);
    const row rows[] = {
        {"no loop: unchanged", 0, 10000, e - 10, 100, true, {{e - 10, 100, true}}},
        {"no crossfade: split at the loop end", 1, 0, e - 10, 100, true, {{e - 10, 10, true}, {s, 90, true}}},
        {"10 frames to E widened to the page around E, twice, then 90 from S",
         1, 10000, e - 10, 100, true,
         {{e - 1808, 11808, true}, {e - 1808 - l, 11808, true}, {s, 90, true}}},
        {"before the region: unchanged", 1, 10000, 0, 100, true, {{0, 100, true}}},
        {"past the loop end: one run", 1, 10000, e + 20000, 100, true, {{e + 20000, 100, true}}},
        {"forward/backward turns at E", 2, 0, e - 10, 100, true, {{e - 10, 10, true}, {e, 90, false}}},
    };
    for (const row& r : rows) {
        paged_test_source inner(length, 1, 4096);
        x_fade_audio_sample_source source(&inner, nullptr, 0);
        source.set_loop(audio::loop_region(r.mode, s, e, r.crossfade, 0));
        source.pre_read(r.first, r.frames, r.forward);
        EXPECT_EQ(inner.calls, r.calls) << r.what;
    }
}

// Pages read from a streamed sample while its disk pages were late: the audio thread never
// builds a crossfade page, so none blends the silence of a late page (such a page used to stay
// for good); the shared builder the engine starts builds it from the frames once they are read,
// and a voice then hears the real crossfade.
TEST(XFadeSource, ACrossfadeIsNeverBuiltFromLatePagesOfAStreamedSample) {
    constexpr uint64_t frames = 60000;
    constexpr uint64_t s = 10000, e = 30000, x = 2000;
    synchronization::async_task disk(256); // started only after the first reads
    audiofiles::cache::direct_from_disk_async_ex streamed(disk, testing_support::memory_stream_wav(frames, 1),
                                                          memory::heap_memory::instance(), 4096, 0);
    x_fade_audio_sample_source::start_shared_builder();
    x_fade_audio_sample_source source(&streamed, nullptr, 0);
    source.set_loop(audio::loop_region(1, int32_t(s), int32_t(e), int32_t(x), 0));
    {
        const audio::audio_thread_scope audio_thread;
        for (uint64_t at = e - x; at < e + x; at += 256) {
            const audio::float_buffers_data_page_reference r = source.get(int64_t(at));
            for (uint64_t p = std::max<uint64_t>(r.get_first(), at); p < std::min<uint64_t>(r.get_end(), at + 256); ++p)
                ASSERT_EQ(r.get_buffer(0)[p - r.get_first()], 0.0f) << "late: silence at " << p;
        }
    }
    disk.run(); // the pages arrive; the queued builds waited for them
    source.wait_for_builds();
    const auto raw = [](uint64_t f) { return double(testing_support::stream_sample(f)); };
    {
        const audio::audio_thread_scope audio_thread;
        for (uint64_t p = e - x; p < e + x; p += 7) {
            const audio::float_buffers_data_page_reference r = source.get(int64_t(p));
            ASSERT_NEAR(r.get_buffer(0)[p - r.get_first()], expected(raw, p, s, e, x), 2e-6) << p;
        }
    }
    disk.stop();
}

// Without a builder of its own the audio thread's reads queue on the shared builder.
TEST(XFadeSource, TheSharedBuilderServesSourcesWithoutOneOfTheirOwn) {
    x_fade_audio_sample_source::start_shared_builder();
    ASSERT_NE(x_fade_audio_sample_source::get_shared_builder(), nullptr);
    paged_test_source inner(length, 1, 4096);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    {
        const audio::audio_thread_scope audio_thread;
        source.get(int64_t(E));
    }
    source.wait_for_builds();
    EXPECT_EQ(source.get_current_page_count(), 1u);
}

TEST(XFadeSource, ACopySharesTheSampleButNoPages) {
    paged_test_source inner(length, 1, 4096);
    x_fade_audio_sample_source source(&inner, nullptr, 0);
    source.set_loop(forward_loop());
    source.get(int64_t(E));
    {
        x_fade_audio_sample_source copy(source);
        EXPECT_EQ(copy.get_current_page_count(), 0u);
        EXPECT_EQ(copy.get_crossfade_begin(), E - X);
        EXPECT_EQ(inner.get_reference_count(), 2);
        expect_matches_formula(copy, inner, E - 10, E + 10, S, E, X);
    }
    EXPECT_EQ(inner.get_reference_count(), 1);
}

} // namespace
