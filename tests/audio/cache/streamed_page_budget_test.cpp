#include "audio/cache/streamed_page_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_disk_async_ex;
using audiofiles::cache::streamed_page_budget;
using state = direct_from_disk_async_ex::page_state;

class StreamedPageBudget : public ::testing::Test {
protected:
    StreamedPageBudget() { task.run(); }

    static std::vector<state> states(direct_from_disk_async_ex& source) {
        std::vector<state> out;
        for (uint64_t i = 0; i < source.get_page_count(); ++i) out.push_back(source.get_page_state(i));
        return out;
    }
    // Every job of the source has ended (they hold a count of it while they live).
    static void settle(direct_from_disk_async_ex& source, int64_t holders = 0) {
        ASSERT_TRUE(eventually([&] { return source.get_reference_count() == holders; }));
    }

    quendel::filez::paged_memory memory{24576};
    synchronization::async_task task{1024};
};

// 20 stereo sources of 40 pages each, every page asked for once and let go of: the idle
// pages of all of them stay within one budget, the most recently used ones.
TEST_F(StreamedPageBudget, OneIdleBudgetOverEverySourceKeepsTheMostRecentlyUsedPages) {
    constexpr uint64_t n = 1024;
    const uint64_t page_bytes = 2 * ((n * 4 + 31) & ~uint64_t(15));
    streamed_page_budget budget(10 * page_bytes);
    std::vector<std::unique_ptr<direct_from_disk_async_ex>> sources;
    for (int s = 0; s < 20; ++s) {
        sources.push_back(std::make_unique<direct_from_disk_async_ex>(task, memory_stream_wav(40 * n, 2), memory, n, 0, budget));
        for (uint64_t page = 0; page < 40; ++page) {
            EXPECT_EQ(sources.back()->get(int64_t(page * n + 3)).get_buffer(1)[3], stream_sample(page * n + 3 + 1000));
            EXPECT_LE(budget.get_resident_pages(), 11u);
        }
    }
    for (auto& source : sources) settle(*source);
    budget.trim_all(); // a page whose job had not let go yet may have been set aside
    EXPECT_EQ(budget.get_resident_pages(), 10u) << "not 17 per source";
    EXPECT_EQ(budget.get_idle_bytes(), 10 * page_bytes);
    std::vector<state> last(40, state::absent);
    for (uint64_t page = 30; page < 40; ++page) last[page] = state::loaded;
    EXPECT_EQ(states(*sources[19]), last);

    // Used again, page 30 is no longer the oldest: 31 goes for the next new page. Held pages
    // never go and do not count as idle.
    sources[19]->get(int64_t(30 * n));
    sources[0]->get(0);
    settle(*sources[0]);
    EXPECT_EQ(sources[19]->get_page_state(30), state::loaded);
    EXPECT_EQ(sources[19]->get_page_state(31), state::absent);
    {
        const auto held = sources[19]->get(int64_t(32 * n));
        audio::page_reference_list pinned;
        sources[19]->pre_read(pinned, int64_t(33 * n), 1, true);
        budget.set_idle_bytes(0);
        budget.trim_all();
        EXPECT_EQ(budget.get_resident_pages(), 2u);
        EXPECT_EQ(sources[19]->get_page_state(32), state::loaded);
        EXPECT_EQ(sources[19]->get_page_state(33), state::loaded);
        EXPECT_EQ(budget.get_idle_bytes(), 0u);
    }
    sources.clear();
    EXPECT_EQ(budget.get_resident_pages(), 0u);
    EXPECT_EQ(memory.get_bytes_in_use(), 0);
}

// Pages being played are held, not idle, wherever they stand in the use order: while the
// idle pages fit the budget, nothing asked for ahead is evicted to make room for them.
TEST_F(StreamedPageBudget, PagesBeingPlayedDoNotCrowdOutPagesAskedForAhead) {
    constexpr uint64_t n = 1024;
    const uint64_t page_bytes = (n * 4 + 31) & ~uint64_t(15);
    streamed_page_budget budget(5 * page_bytes);
    direct_from_disk_async_ex source(task, memory_stream_wav(20 * n), memory, n, 0, budget);
    for (uint64_t page = 4; page < 8; ++page) source.pre_read(int64_t(page * n), 1, true); // ahead
    std::vector<audio::float_buffers_data_page_reference> playing;
    for (uint64_t page = 0; page < 4; ++page) playing.push_back(source.get(int64_t(page * n)));
    settle(source, 0);
    source.pre_read(int64_t(8 * n), 1, true);
    for (uint64_t page = 0; page < 9; ++page) EXPECT_NE(source.get_page_state(page), state::absent) << page;
    playing.clear();
    settle(source);
}

// Whatever the cache holds, one request looks at a few pages only; the rest of an overrun
// goes on later requests or on a trim off the audio thread.
TEST_F(StreamedPageBudget, ARequestEvictsAFewPagesAtMost) {
    constexpr uint64_t n = 1024;
    streamed_page_budget budget;
    direct_from_disk_async_ex source(task, memory_stream_wav(200 * n), memory, n, 0, budget);
    for (uint64_t page = 0; page < 100; ++page) source.pre_read(int64_t(page * n), 1, true);
    settle(source);
    ASSERT_EQ(source.get_resident_pages(), 100u);
    budget.set_idle_bytes(0);
    {
        audio::audio_thread_scope audio_thread;
        source.pre_read(int64_t(150 * n), 1, true);
    }
    EXPECT_EQ(source.get_resident_pages(), 101u - streamed_page_budget::trim_steps_per_request);
    settle(source);
    budget.trim_all();
    EXPECT_EQ(source.get_resident_pages(), 0u);
}

} // namespace
