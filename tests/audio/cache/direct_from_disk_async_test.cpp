#include "audio/cache/direct_from_disk_async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "audio/cache/paged_memory.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/cache/stream_test_support.h"
#include "base/containers/fifo_stack.h"
#include "base/log/logbook.h"
#include "base/sync/log_capture.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_disk_async_ex;
using audiofiles::cache::streamed_page_budget;
using quendel::filez::paged_memory;
using state = direct_from_disk_async_ex::page_state;

constexpr uint64_t big_page = 24576;
constexpr uint32_t hang_limit_ms = uint32_t(std::chrono::milliseconds(hang_limit).count());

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
        EXPECT_TRUE(last.is_16_bit_origin()) << "noted by the read job";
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
    // The readers wait for the test to let the read go, however long the test takes.
    source.set_wait_limit_ms(hang_limit_ms);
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

// Another thread's page work holds the budget's lock (the lock of every streamed source): a
// pre-read on the audio thread, a hint, goes on without waiting for it and asks for nothing; the
// next one, with the lock free, asks for the range.
TEST_F(DirectFromDiskAsync, OnTheAudioThreadAPreReadGoesOnWhileAnotherThreadHoldsTheBudget) {
    auto* reader = new controlled_reader(memory_stream_wav(100000));
    reader->hold_reads();
    direct_from_disk_async_ex source(task, reader, memory, big_page, 0);
    const auto pre_read_on_the_audio_thread = [&](std::atomic<bool>& done) {
        return std::thread([&] {
            audio::audio_thread_scope audio_thread;
            source.pre_read(0, 60000, true);
            done = true;
        });
    };
    std::atomic<bool> first{false};
    source.get_budget().lock().lock();
    std::thread audio = pre_read_on_the_audio_thread(first);
    const bool went_on = eventually([&] { return first.load(); });
    source.get_budget().lock().unlock();
    audio.join();
    EXPECT_TRUE(went_on) << "the audio thread waited for the budget's lock";
    EXPECT_EQ(states(source), std::vector<state>(5, state::absent));
    EXPECT_EQ(source.get_waits(), 0u);

    std::atomic<bool> second{false};
    pre_read_on_the_audio_thread(second).join();
    EXPECT_EQ(states(source),
              (std::vector<state>{state::requested, state::requested, state::requested, state::absent, state::absent}));
    reader->open_reads();
    settle(source);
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

// A sample released while a voice still holds its pages: each page's memory comes back when
// its last holder (a page reference, a page list) lets go, after its source has gone.
TEST_F(DirectFromDiskAsync, PagesHeldWhenTheirSourceGoesGoBackWithTheirLastHolder) {
    test_support::log_capture log;
    std::optional<audio::float_buffers_data_page_reference> held;
    audio::page_reference_list pins;
    {
        direct_from_disk_async_ex source(task, memory_stream_wav(100000), memory, big_page, 0);
        held = source.get(10);
        source.pre_read(pins, 30000, 30000, true); // pages 1 and 2
        source.get(80000);
        settle(source);
    }
    const int64_t one_page = memory.get_page_buffer_size();
    EXPECT_EQ(memory.get_bytes_in_use(), 3 * one_page) << "the unheld page went with its source";
    EXPECT_EQ(log.at_level(4).size(), 1u) << "the held pages are logged";
    EXPECT_EQ(held->get_buffer(0)[10], stream_sample(10));
    EXPECT_EQ(pins.back().get_buffer(0)[0], stream_sample(49152));
    held.reset();
    EXPECT_EQ(memory.get_bytes_in_use(), 2 * one_page);
    pins.pop_front();
    EXPECT_EQ(memory.get_bytes_in_use(), one_page);
    pins.clear();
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
        source.set_wait_limit_ms(hang_limit_ms);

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

        // Read again while the file is still bad: silence again, and no second line.
        settle(source);
        source.clear();
        EXPECT_EQ(source.get(2 * n + 9).get_buffer(0)[9], 0.0f);
        settle(source);
        EXPECT_EQ(log.at_level(3).size(), 1u) << "one line per file and cause, not one per read";

        // Once nobody holds it, the failed page goes, and the next request reads it again.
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

// On the audio thread a page that is not there is never waited for and never thrown about:
// the reader gets a short stretch of silence at once, and the late page is logged later by
// a thread that may write the log.
TEST_F(DirectFromDiskAsync, OnTheAudioThreadALatePageIsSilenceNowAndALogLineLater) {
    enum class cause { read_held_back, task_never_runs, job_ring_full };
    const struct row {
        const char* name;
        cause why;
    } rows[] = {{"a read held back", cause::read_held_back},
                {"a task that never runs", cause::task_never_runs},
                {"a full job ring", cause::job_ring_full}};
    constexpr uint64_t n = 4096;
    const std::string late_line = "direct_from_disk_async_ex::get() 1 page(s) were not read in time and played as silence";
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        direct_from_disk_async_ex::report_late_pages();
        test_support::log_capture log;
        // Never started; it goes before the source, dropping the jobs that count the source.
        auto stopped = std::make_unique<synchronization::async_task>(r.why == cause::job_ring_full ? 1 : 16);
        auto* reader = new controlled_reader(memory_stream_wav(3 * n, 2));
        if (r.why == cause::read_held_back) reader->hold_reads();
        auto& runner = r.why == cause::read_held_back ? task : *stopped;
        direct_from_disk_async_ex source(runner, reader, memory, n, 0);
        source.set_wait_limit_ms(60000);
        if (r.why == cause::job_ring_full) source.pre_read(0, 1, true); // fills the ring

        audio::float_buffers_data_page_reference late;
        {
            audio::audio_thread_scope audio_thread;
            EXPECT_NO_THROW(late = source.get(int64_t(n + 100)));
        }
        EXPECT_EQ(late.get_first(), n + 100);
        EXPECT_EQ(late.get_end(), n + 100 + audio::float_buffers_data_page_reference::max_silence_frames);
        ASSERT_EQ(late.get_buffer_count(), 2u);
        EXPECT_EQ(late.get_page(), nullptr);
        for (uint64_t k = 0; k < 1024; k += 7) EXPECT_EQ(late.get_buffer(1)[k], 0.0f);
        EXPECT_EQ(source.get_waits(), 1u);
        EXPECT_EQ(direct_from_disk_async_ex::get_unreported_late_pages(), 1u);
        EXPECT_TRUE(log.at_level(corvath::log_warning).empty()) << "nothing written on the audio thread";
        if (r.why != cause::job_ring_full) { // the ring's refusal logs itself
            EXPECT_TRUE(log.at_level(corvath::log_debug).empty());
        }

        if (r.why == cause::read_held_back) {
            // The read worker tells of it once it has read the page; then the page plays.
            reader->open_reads();
            ASSERT_TRUE(eventually([&] { return !log.at_level(corvath::log_warning).empty(); }));
            EXPECT_EQ(log.at_level(corvath::log_warning), (std::vector<test_support::log_entry>{{late_line, 5, 3}}));
            settle(source);
            audio::audio_thread_scope audio_thread;
            EXPECT_EQ(source.get(int64_t(n + 100)).get_buffer(1)[100], stream_sample(n + 100 + 1000));
        } else {
            // The next read off the audio thread tells of it (or its read worker does).
            direct_from_disk_async_ex other(task, memory_stream_wav(100), memory, n, 0);
            other.get(0);
            ASSERT_TRUE(eventually([&] { return !log.at_level(corvath::log_warning).empty(); }));
            EXPECT_EQ(log.at_level(corvath::log_warning), (std::vector<test_support::log_entry>{{late_line, 5, 3}}));
            settle(other);
            stopped.reset();
        }
        EXPECT_EQ(direct_from_disk_async_ex::get_unreported_late_pages(), 0u);
    }
}

// An offline block (a host rendering faster than real time) waits for a late page as any other
// thread does, so a render never depends on the disk's speed; a read that never comes still
// ends in silence, without an error leaving the block.
TEST_F(DirectFromDiskAsync, AnOfflineBlockWaitsForALatePage) {
    constexpr uint64_t n = 4096;
    auto* reader = new controlled_reader(memory_stream_wav(3 * n, 2));
    reader->hold_reads();
    direct_from_disk_async_ex source(task, reader, memory, n, 0);
    source.set_wait_limit_ms(hang_limit_ms);
    // The read comes once the block waits for it.
    std::thread disk([&] {
        EXPECT_TRUE(eventually([&] { return source.get_waits() == 1; }));
        reader->open_reads();
    });
    audio::float_buffers_data_page_reference page;
    {
        audio::audio_thread_scope offline(true);
        EXPECT_TRUE(audio::audio_thread_scope::waits_for_pages());
        EXPECT_NO_THROW(page = source.get(int64_t(n + 100)));
        {
            audio::audio_thread_scope real_time;
            EXPECT_FALSE(audio::audio_thread_scope::waits_for_pages()) << "a nested real-time scope never waits";
        }
        EXPECT_TRUE(audio::audio_thread_scope::waits_for_pages());
    }
    disk.join();
    ASSERT_NE(page.get_page(), nullptr);
    EXPECT_EQ(page.get_buffer(1)[100], stream_sample(n + 100 + 1000));
    EXPECT_EQ(direct_from_disk_async_ex::get_unreported_late_pages(), 0u) << "nothing played as silence";

    auto stopped = std::make_unique<synchronization::async_task>(16);
    direct_from_disk_async_ex never(*stopped, memory_stream_wav(3 * n, 2), memory, n, 0);
    never.set_wait_limit_ms(50);
    {
        audio::audio_thread_scope offline(true);
        EXPECT_NO_THROW(page = never.get(int64_t(n + 100)));
    }
    EXPECT_EQ(page.get_page(), nullptr);
    EXPECT_EQ(page.get_end(), n + 100 + audio::float_buffers_data_page_reference::max_silence_frames);
    direct_from_disk_async_ex::report_late_pages();
    stopped.reset();
}

// The last frames of a sample: the silence ends where the sample does.
TEST_F(DirectFromDiskAsync, LateSilenceEndsWithItsPage) {
    auto stopped = std::make_unique<synchronization::async_task>(16);
    direct_from_disk_async_ex source(*stopped, memory_stream_wav(5000), memory, 4096, 0);
    {
        audio::audio_thread_scope audio_thread;
        const auto late = source.get(4990);
        EXPECT_EQ(late.get_first(), 4990u);
        EXPECT_EQ(late.get_end(), 5000u);
    }
    direct_from_disk_async_ex::report_late_pages();
    stopped.reset();
}

TEST_F(DirectFromDiskAsync, AFullJobRingRefusesTheRequestAndLeavesNoHalfMadePage) {
    auto full = std::make_unique<synchronization::async_task>(1); // never started: one job fills it
    direct_from_disk_async_ex source(*full, memory_stream_wav(10000), memory, 4096, 0);
    source.pre_read(0, 8192, true); // stops at the refusal, without an error
    EXPECT_EQ(states(source), (std::vector<state>{state::requested, state::absent, state::absent}));
    EXPECT_EQ(source.get_resident_pages(), 1u);
    EXPECT_THROW(source.get(5000), Container::error::fifo_stack_overflow) << "off the audio thread it is told";
    full.reset();
}

TEST_F(DirectFromDiskAsync, RequestingPagesFromFilledPoolsTakesNothingFromTheHeap) {
    constexpr uint64_t n = 4096; // a page buffer of 16400 bytes: a block of the 32 KiB pool
    streamed_page_budget budget(4 * memory.get_page_buffer_size());
    direct_from_disk_async_ex source(task, memory_stream_wav(64 * n), memory, n, 0, budget);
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

// Two samples that keep every page ready, each with more pages than a chunk of the page pool
// holds, played to their ends twice (their idle pages going in between): the shares add up, the
// pools hold both at once and no pool grows. A sample that goes gives its share back.
TEST_F(DirectFromDiskAsync, SamplesKeepingEveryPageReadyAddUpAndPlayWithoutGrowingAPool) {
    constexpr uint64_t n = 4096;
    constexpr uint64_t whole_pages = 130; // a chunk of the page pool holds 256 pages
    constexpr uint64_t frames = whole_pages * n + 1000;
    paged_memory pages(n);
    streamed_page_budget budget(8 * pages.get_page_buffer_size());
    memory::quick_allocator_impl& big = pages.big_page_pool();
    memory::quick_allocator_impl& last = *pages.pool_serving((1000 * 4 + 31) & ~15u);
    const auto kept_objects = [] {
        return std::vector<int64_t>{
            memory::static_quick_allocator<audiofiles::float_buffers_data_page>::pool().get_kept_blocks(),
            memory::static_quick_allocator<audiofiles::cache::async_read_job>::pool().get_kept_blocks(),
            memory::static_quick_allocator<audio::page_reference_list::node_type>::pool().get_kept_blocks()};
    };
    const auto objects_before = kept_objects();
    const auto more_objects = [&](int64_t count) {
        std::vector<int64_t> v = objects_before;
        for (int64_t& x : v) x += count;
        return v;
    };

    std::vector<std::unique_ptr<direct_from_disk_async_ex>> sources;
    for (int i = 0; i < 2; ++i) {
        sources.push_back(std::make_unique<direct_from_disk_async_ex>(task, memory_stream_wav(frames), pages, n, 0, budget));
        sources.back()->keep_every_page_ready(pages);
        EXPECT_TRUE(sources.back()->keeps_every_page_ready());
    }
    EXPECT_EQ(big.get_kept_blocks(), int64_t(2 * whole_pages));
    EXPECT_EQ(last.get_kept_blocks(), 2);
    EXPECT_EQ(kept_objects(), more_objects(2 * int64_t(whole_pages + 1)));
    EXPECT_TRUE(big.holds_kept_blocks());
    EXPECT_TRUE(last.holds_kept_blocks());

    const auto reserved = [&] {
        return std::vector<int64_t>{
            pages.get_bytes_reserved(),
            memory::static_quick_allocator<audiofiles::float_buffers_data_page>::pool().get_bytes_reserved(),
            memory::static_quick_allocator<audiofiles::cache::async_read_job>::pool().get_bytes_reserved()};
    };
    const auto before = reserved();
    for (int round = 0; round < 2; ++round)
        for (auto& source : sources) {
            for (uint64_t frame = 0; frame < frames; frame += 1024) {
                if (frame % n == 0) source->pre_read(int64_t(frame + n), int64_t(n), true);
                const auto page = source->get(int64_t(frame));
                ASSERT_EQ(page.get_buffer(0)[frame - page.get_first()], stream_sample(frame));
            }
            settle(*source);
        }
    EXPECT_EQ(reserved(), before) << "no pool grew while the pages were made, let go of and made again";

    for (auto& source : sources) source->clear();
    EXPECT_EQ(big.get_kept_blocks(), int64_t(2 * whole_pages)) << "pages let go of give their shares back";
    sources.front().reset();
    EXPECT_EQ(big.get_kept_blocks(), int64_t(whole_pages)) << "a source that goes takes its share along";
    EXPECT_EQ(last.get_kept_blocks(), 1);
    EXPECT_EQ(kept_objects(), more_objects(int64_t(whole_pages + 1)));
    sources.clear();
    EXPECT_EQ(big.get_kept_blocks(), 0);
    EXPECT_EQ(kept_objects(), objects_before);
}

TEST_F(DirectFromDiskAsync, KeepingEveryPageReadyNeedsTheSourcesOwnPoolsPages) {
    direct_from_disk_async_ex source(task, memory_stream_wav(10000), memory, 4096, 0);
    paged_memory other(4096);
    EXPECT_EQ(error_text([&] { source.keep_every_page_ready(other); }),
              "direct_from_disk_async_ex::keep_every_page_ready() the memory is not the source's!");
    // Pages larger than the memory's own are heap blocks, which nothing keeps ready.
    paged_memory small(1024);
    direct_from_disk_async_ex large(task, memory_stream_wav(100000), small, 65536, 0);
    EXPECT_EQ(error_text([&] { large.keep_every_page_ready(small); }),
              "direct_from_disk_async_ex::keep_every_page_ready() pages of 65536 frames are too large for the pools "
              "of the page memory!");
    EXPECT_FALSE(large.keeps_every_page_ready());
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
