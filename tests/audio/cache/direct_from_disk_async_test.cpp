#include "audio/cache/direct_from_disk_async.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "audio/cache/paged_memory.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/cache/stream_test_support.h"
#include "base/containers/fifo_stack.h"
#include "base/sync/log_capture.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_disk_async_ex;
using quendel::filez::paged_memory;
using state = direct_from_disk_async_ex::page_state;

constexpr uint64_t big_page = 24576;

class DirectFromDiskAsync : public ::testing::Test {
protected:
    DirectFromDiskAsync() { task.run(); }

    // The states of every page of a source.
    static std::vector<state> states(direct_from_disk_async_ex& source) {
        std::vector<state> out;
        for (uint64_t i = 0; i < source.get_page_count(); ++i) out.push_back(source.get_page_state(i));
        return out;
    }
    // Every job of the source has ended (they hold a count of it while they live).
    static void settle(direct_from_disk_async_ex& source, int64_t holders = 0) {
        ASSERT_TRUE(eventually([&] { return source.get_reference_count() == holders; }));
    }

    paged_memory memory{big_page};
    synchronization::async_task task{1024};
};

TEST_F(DirectFromDiskAsync, CutsTheSampleIntoPagesAndGivesTheFilesFrames) {
    direct_from_disk_async_ex source(task, memory_stream_wav(100000, 2), memory, big_page, 0);
    EXPECT_EQ(source.get_page_count(), 5u);
    EXPECT_EQ(states(source), std::vector<state>(5, state::absent)) << "nothing is read before it is asked for";
    {
        const auto last = source.get(98304);
        EXPECT_EQ(last.get_first(), 98304u);
        EXPECT_EQ(last.get_end(), 100000u);
        EXPECT_EQ(last.get_page()->get_size(), 1696u);
        ASSERT_EQ(last.get_buffer_count(), 2u);
        for (uint64_t f : {98304u, 99000u, 99999u}) {
            EXPECT_EQ(last.get_buffer(0)[f - 98304], stream_sample(f));
            EXPECT_EQ(last.get_buffer(1)[f - 98304], stream_sample(f + 1000));
        }
        const auto first = source.get(24575);
        EXPECT_EQ(first.get_first(), 0u);
        EXPECT_EQ(first.get_buffer(0)[24575], stream_sample(24575));
    }
    EXPECT_EQ(states(source), (std::vector<state>{state::loaded, state::absent, state::absent, state::absent, state::loaded}));
    EXPECT_EQ(error_text([&] { source.get(100000); }), "direct_from_disk_async_ex::get() dwStartFrame is out of range!");
    EXPECT_EQ(error_text([&] { source.get(-1); }), "direct_from_disk_async_ex::get() dwStartFrame is out of range!");
    EXPECT_EQ(error_text([&] { source.append(100000); }), "direct_from_disk::append() iStartFrame is above the filesize!");
    settle(source);
}

TEST_F(DirectFromDiskAsync, ReadersOfOneMissingPageShareOneJobAndWaitForIt) {
    auto* reader = new controlled_reader(memory_stream_wav(100000));
    reader->hold_reads();
    direct_from_disk_async_ex source(task, reader, memory, big_page, 0);
    std::optional<audio::float_buffers_data_page_reference> a, b;
    std::thread first([&] { a = source.get(10); });
    std::thread second([&] { b = source.get(20000); });
    ASSERT_TRUE(eventually([&] { return source.get_waits() == 2; }));
    EXPECT_EQ(source.get_page_state(0), state::requested);
    reader->open_reads();
    first.join();
    second.join();
    EXPECT_EQ(reader->reads(), 1);
    EXPECT_EQ(a->get_page(), b->get_page());
    EXPECT_EQ(b->get_buffer(0)[20000], stream_sample(20000));
    a.reset();
    b.reset();
    settle(source);
}

TEST_F(DirectFromDiskAsync, PreReadRequestsTheRangeForwardOrBackwardWithoutWaiting) {
    struct row {
        const char* name;
        int64_t first, frames;
        bool forward;
        std::vector<state> expected;
    } rows[] = {
        {"forward 0, 60000", 0, 60000, true, {state::requested, state::requested, state::requested, state::absent, state::absent}},
        {"backward 60000, 30000", 60000, 30000, false, {state::absent, state::requested, state::requested, state::absent, state::absent}},
        {"forward past the end", 90000, 50000, true, {state::absent, state::absent, state::absent, state::requested, state::requested}},
        {"backward to the start", 30000, 99999, false, {state::requested, state::requested, state::absent, state::absent, state::absent}},
        {"a start past the end", 100000, 10, true, std::vector<state>(5, state::absent)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* reader = new controlled_reader(memory_stream_wav(100000));
        reader->hold_reads();
        direct_from_disk_async_ex source(task, reader, memory, big_page, 0);
        source.pre_read(r.first, r.frames, r.forward);
        EXPECT_EQ(states(source), r.expected);
        EXPECT_EQ(source.get_waits(), 0u);
        reader->open_reads();
        settle(source);
    }
}

TEST_F(DirectFromDiskAsync, APageListPinsThePagesItReceivesThroughClear) {
    direct_from_disk_async_ex source(task, memory_stream_wav(100000), memory, big_page, 0);
    audio::page_reference_list pins;
    source.pre_read(pins, 30000, 30000, true); // pages 1 and 2
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins.front().get_first(), 24576u);
    source.get(0);
    source.get(80000);
    settle(source);
    EXPECT_EQ(source.get_resident_pages(), 4u);

    source.clear();
    EXPECT_EQ(states(source), (std::vector<state>{state::absent, state::loaded, state::loaded, state::absent, state::absent}));
    EXPECT_EQ(pins.back().get_buffer(0)[0], stream_sample(49152)) << "pinned pages keep their data";
    pins.clear();
    source.clear();
    EXPECT_EQ(source.get_resident_pages(), 0u);
    EXPECT_EQ(memory.get_bytes_in_use(), 0) << "every page buffer went back";
}

TEST_F(DirectFromDiskAsync, ClearLeavesPagesThatAreStillBeingRead) {
    auto* reader = new controlled_reader(memory_stream_wav(100000));
    reader->hold_reads();
    direct_from_disk_async_ex source(task, reader, memory, big_page, 0);
    source.pre_read(0, 10, true);
    source.clear();
    EXPECT_EQ(source.get_page_state(0), state::requested);
    reader->open_reads();
    settle(source);
    EXPECT_EQ(source.get_page_state(0), state::loaded);
    source.clear();
    EXPECT_EQ(source.get_page_state(0), state::absent);
}

TEST_F(DirectFromDiskAsync, AFailedReadGivesSilenceForItsPageLogsOnceAndIsReadAgainLater) {
    struct row {
        controlled_reader::fault how;
        std::string logged;
    } rows[] = {
        {controlled_reader::fault::throws, "controlled_reader::read() disk error!"},
        {controlled_reader::fault::nothing, "async_read_job::execute() cannot read any data from a file!"},
        {controlled_reader::fault::short_read, "async_read_job::execute() cannot read all the data that was requested!"},
    };
    constexpr uint64_t n = 4096;
    for (const row& r : rows) {
        SCOPED_TRACE(r.logged);
        test_support::log_capture log;
        auto* reader = new controlled_reader(memory_stream_wav(5 * n));
        reader->fail_frames(2 * n, 3 * n, r.how);
        direct_from_disk_async_ex source(task, reader, memory, n, 0);

        // A reader waits for the failing page: it spins, but says so only once.
        reader->hold_reads();
        std::optional<audio::float_buffers_data_page_reference> waited;
        std::thread voice([&] { waited = source.get(2 * n + 5); });
        ASSERT_TRUE(eventually([&] { return source.get_waits() == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reader->open_reads();
        voice.join();
        EXPECT_EQ(waited->get_buffer(0)[5], 0.0f);
        waited.reset();

        // Walking the whole sample block by block: silence for that page, the file elsewhere.
        for (uint64_t frame = 0; frame < 5 * n; frame += 256) {
            const auto page = source.get(int64_t(frame));
            const float* samples = page.get_buffer(0) + (frame - page.get_first());
            const bool failed = frame >= 2 * n && frame < 3 * n;
            for (uint64_t k = 0; k < 256; ++k)
                ASSERT_EQ(samples[k], failed ? 0.0f : stream_sample(frame + k)) << frame + k;
        }
        EXPECT_EQ(source.get_page_state(2), state::failed);
        EXPECT_EQ(log.at_level(3), (std::vector<test_support::log_entry>{{r.logged, 3, 3}}));
        int waiting_lines = 0;
        for (const auto& e : log.at_level(8)) waiting_lines += e.message == "waiting for audio data";
        EXPECT_EQ(waiting_lines, int(source.get_waits()));

        // Once nobody holds it, the failed page goes, and the next request reads it again.
        settle(source);
        reader->fail_frames(0, 0, controlled_reader::fault::none);
        source.clear();
        EXPECT_EQ(source.get_page_state(2), state::absent);
        EXPECT_EQ(source.get(2 * n + 7).get_buffer(0)[7], stream_sample(2 * n + 7));
        settle(source);
    }
}

TEST_F(DirectFromDiskAsync, AWaitForAPageThatIsNeverReadEndsAtTheLimit) {
    test_support::log_capture log;
    auto stopped = std::make_unique<synchronization::async_task>(16); // never started
    direct_from_disk_async_ex source(*stopped, memory_stream_wav(10000), memory, 4096, 0);
    source.set_wait_limit_ms(30);
    EXPECT_EQ(error_text([&] { source.get(5000); }), "direct_from_disk_async_ex::get() page 1 was not read within 30 ms!");
    int waiting_lines = 0;
    for (const auto& e : log.at_level(8)) waiting_lines += e.message == "waiting for audio data";
    EXPECT_EQ(waiting_lines, 1);
    EXPECT_EQ(source.get_page_state(1), state::requested);

    // A task that goes away drops its jobs; their pages fail rather than keep readers waiting.
    stopped.reset();
    EXPECT_EQ(source.get_page_state(1), state::failed);
    EXPECT_EQ(source.get_reference_count(), 0);
    EXPECT_EQ(source.get(5000).get_buffer(0)[0], 0.0f);
}

TEST_F(DirectFromDiskAsync, AFullJobRingRefusesTheRequestAndLeavesNoHalfMadePage) {
    auto full = std::make_unique<synchronization::async_task>(1); // never started: one job fills it
    direct_from_disk_async_ex source(*full, memory_stream_wav(10000), memory, 4096, 0);
    EXPECT_THROW(source.pre_read(0, 8192, true), Container::error::fifo_stack_overflow);
    EXPECT_EQ(states(source), (std::vector<state>{state::requested, state::absent, state::absent}));
    EXPECT_EQ(source.get_resident_pages(), 1u);
    full.reset();
}

TEST_F(DirectFromDiskAsync, IdlePagesBeyondTheLimitGoLeastRecentlyUsedFirstAndHeldPagesStay) {
    constexpr uint64_t n = 4096;
    direct_from_disk_async_ex source(task, memory_stream_wav(20 * n), memory, n, 0);
    source.set_idle_page_limit(3);
    for (uint64_t page = 0; page < 20; ++page) {
        source.get(int64_t(page * n));
        EXPECT_LE(source.get_resident_pages(), 4u) << page;
    }
    settle(source);
    std::vector<state> expected(20, state::absent);
    for (uint64_t page = 16; page < 20; ++page) expected[page] = state::loaded;
    EXPECT_EQ(states(source), expected);

    source.get(int64_t(16 * n)); // used again: now 17 is the least recently used
    source.get(0);
    settle(source);
    EXPECT_EQ(source.get_page_state(16), state::loaded);
    EXPECT_EQ(source.get_page_state(17), state::absent);

    {
        const auto held = source.get(int64_t(18 * n));
        audio::page_reference_list pinned;
        source.pre_read(pinned, int64_t(19 * n), 1, true);
        source.set_idle_page_limit(0);
        source.get(int64_t(5 * n)); // evicts every idle page but the held ones
        settle(source, 0);
        EXPECT_EQ(source.get_page_state(18), state::loaded);
        EXPECT_EQ(source.get_page_state(19), state::loaded);
        EXPECT_EQ(source.get_page_state(16), state::absent);
        EXPECT_EQ(source.get_page_state(0), state::absent);
    }
    source.clear();
    EXPECT_EQ(source.get_resident_pages(), 0u);
}

TEST_F(DirectFromDiskAsync, RequestingPagesFromFilledPoolsTakesNothingFromTheHeap) {
    constexpr uint64_t n = 4096; // a page buffer of 16400 bytes: a block of the 32 KiB pool
    direct_from_disk_async_ex source(task, memory_stream_wav(64 * n), memory, n, 0);
    source.set_idle_page_limit(4);
    // Outside the audio thread: fill the pools of pages, jobs, list nodes and page buffers.
    direct_from_disk_async_ex::reserve_pools(64);
    memory.small_pool(3).grow();
    const auto reserved = [&] {
        return std::vector<int64_t>{
            memory.get_bytes_reserved(),
            memory::static_quick_allocator<audiofiles::float_buffers_data_page>::pool().get_bytes_reserved(),
            memory::static_quick_allocator<audiofiles::cache::async_read_job>::pool().get_bytes_reserved(),
            memory::static_quick_allocator<audio::page_reference_list::node_type>::pool().get_bytes_reserved()};
    };
    const auto before = reserved();
    audio::page_reference_list pinned;
    source.pre_read(pinned, 0, int64_t(2 * n), true);
    for (uint64_t frame = 0; frame < 64 * n; frame += 256) {
        if (frame % n == 0) source.pre_read(int64_t(frame + n), int64_t(n), true);
        const auto page = source.get(int64_t(frame));
        ASSERT_EQ(page.get_buffer(0)[frame - page.get_first()], stream_sample(frame));
    }
    EXPECT_EQ(reserved(), before) << "no pool grew while pages were requested";
    pinned.clear();
    settle(source);
}

TEST_F(DirectFromDiskAsync, TheStreamingCacheOfThePoolsCountsWhatItAsksOfTheDisk) {
    quendel::filez::streaming_statistics statistics;
    statistics.bytes_requested = 10;
    quendel::filez::qw_direct_from_disk_async source(task, memory_stream_wav(100000, 2), memory, big_page, statistics, 1);
    EXPECT_EQ(source.get_reference_count(), 1);
    source.pre_read(0, 60000, true);
    EXPECT_EQ(statistics.bytes_requested.load(), 10u + 3 * 24576 * 4);
    EXPECT_EQ(statistics.page_requests.load(), 3u);
    EXPECT_EQ(source.get(99999).get_buffer(1)[1695], stream_sample(99999 + 1000));
    EXPECT_EQ(statistics.bytes_requested.load(), 10u + 3 * 24576 * 4 + 1696 * 4);
    EXPECT_EQ(statistics.page_requests.load(), 4u);
    source.get(0);
    EXPECT_EQ(statistics.page_requests.load(), 4u) << "a page already there is not requested again";
    settle(source, 1);
    source.remove_reference();
}

TEST_F(DirectFromDiskAsync, ReadJobsKeepTheirSourceCountedUntilTheyEnd) {
    auto* reader = new controlled_reader(memory_stream_wav(100000));
    reader->hold_reads();
    direct_from_disk_async_ex source(task, reader, memory, big_page, 0);
    source.pre_read(0, 50000, true);
    EXPECT_EQ(source.get_reference_count(), 3) << "three pages, three jobs";
    reader->open_reads();
    settle(source);
}

TEST_F(DirectFromDiskAsync, RefusesSamplesAPageCannotHold) {
    struct ten_channels : audiofiles::audiofile {
        ten_channels() : audiofile(nullptr) {
            format_.length = 100;
            format_.channels = 10;
        }
        void read(float* const*, uint64_t, uint64_t& frames_read) override { frames_read = 0; }
        int32_t get_format_type() const override { return audiofiles::format_wav; }
    };
    EXPECT_EQ(error_text([&] { direct_from_disk_async_ex(task, new ten_channels, memory, 4096, 0); }),
              "direct_from_disk_async_ex::direct_from_disk_async_ex() the sample has 10 channels, a page holds 1 to 9!");
    EXPECT_EQ(error_text([&] { direct_from_disk_async_ex(task, memory_stream_wav(10), memory, 0, 0); }),
              "direct_from_disk_async_ex::direct_from_disk_async_ex() a page of 0 frames!");
}

} // namespace
