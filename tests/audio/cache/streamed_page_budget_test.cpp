#include "audio/cache/streamed_page_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"
#include "base/sync/async_task.h"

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

// The heap for page buffers, noting the budget's lock whenever a buffer is taken or comes back:
// a buffer taken or freed under it was while the audio thread may wait for it, and the resident
// pages seen between frees tell how many pages one hold of the lock let go of.
class lock_watching_memory : public memory::dynamic_memory {
public:
    explicit lock_watching_memory(streamed_page_budget& budget) : budget_(budget) {}
    void* allocate(std::size_t bytes) override {
        ++in_use;
        if (budget_.lock().is_locked()) ++taken_under_lock;
        return ::operator new(bytes);
    }
    void free(void* block, std::size_t) override {
        --in_use;
        if (budget_.lock().is_locked())
            ++freed_under_lock;
        else
            resident_seen.push_back(budget_.get_resident_pages());
        ::operator delete(block);
    }
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override { return 0; }
    int64_t get_bytes_reserved() const noexcept override { return 0; }

    // The most pages that went between two frees.
    uint64_t largest_step(uint64_t from) const {
        uint64_t step = 0;
        for (const uint64_t seen : resident_seen) {
            step = std::max(step, from - seen);
            from = seen;
        }
        return step;
    }

    int64_t in_use = 0;
    int taken_under_lock = 0;
    int freed_under_lock = 0;
    std::vector<uint64_t> resident_seen;

private:
    streamed_page_budget& budget_;
};

// The audio thread takes the budget's lock for every page it asks for: whatever takes pages
// out (a source that goes, a clear, a trim, an eviction by another source's request, a refused
// read) deletes them after letting go of the lock, and a walk over a long sample's pages lets
// go of it every few pages.
TEST_F(StreamedPageBudget, PagesTakenOutAreDeletedOutsideTheLockAFewAtATime) {
    constexpr uint64_t n = 1024, pages = 100;
    const uint64_t page_bytes = (n * 4 + 31) & ~uint64_t(15);
    struct row {
        const char* what;
        // What takes the source's pages out; the other source is there to evict them.
        std::function<void(std::unique_ptr<direct_from_disk_async_ex>&, direct_from_disk_async_ex& other,
                           streamed_page_budget&)>
            take_out;
        uint64_t resident_after;  // the source's pages left, when it is still there
    } rows[] = {
        {"the source goes", [](auto& source, auto&, auto&) { source.reset(); }, 0},
        {"clear", [](auto& source, auto&, auto&) { source->clear(); }, 0},
        {"trim_all", [](auto&, auto&, auto& budget) { budget.set_idle_bytes(0); budget.trim_all(); }, 0},
        {"another source's request on the audio thread",
         [](auto&, auto& other, auto& budget) {
             budget.set_idle_bytes(page_bytes * pages);
             audio::audio_thread_scope audio_thread;
             other.pre_read(0, 1, true);
         },
         pages - 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        streamed_page_budget budget;
        lock_watching_memory heap(budget);
        auto source = std::make_unique<direct_from_disk_async_ex>(task, memory_stream_wav(pages * n), heap, n, 0, budget);
        direct_from_disk_async_ex other(task, memory_stream_wav(n), heap, n, 0, budget);
        source->pre_read(0, int64_t(pages * n), true);
        settle(*source);
        ASSERT_EQ(budget.get_resident_pages(), pages);
        r.take_out(source, other, budget);
        settle(other);
        EXPECT_EQ(heap.freed_under_lock, 0) << "a page buffer was freed under the lock";
        if (source) {
            EXPECT_EQ(source->get_resident_pages(), r.resident_after);
        }
        EXPECT_LE(heap.largest_step(pages), streamed_page_budget::pages_per_hold);
        source.reset();
        other.clear();
        EXPECT_EQ(heap.in_use, 0) << "every page buffer came back";
    }

    // A read the job ring refuses: its new page goes at once, outside the lock too.
    streamed_page_budget budget;
    lock_watching_memory heap(budget);
    auto full = std::make_unique<synchronization::async_task>(1); // never started: one job fills it
    direct_from_disk_async_ex source(*full, memory_stream_wav(3 * n), heap, n, 0, budget);
    source.pre_read(0, int64_t(3 * n), true);
    EXPECT_EQ(source.get_resident_pages(), 1u) << "the second read was refused";
    EXPECT_EQ(heap.freed_under_lock, 0);
    EXPECT_EQ(heap.in_use, 1) << "the refused page's buffer came back";
    full.reset();
}

// Off the audio thread (a layer's loader pre-reading its zones' starts, a reader that waits) a
// new page's buffers may come from the system: they are taken before the lock, which is held only
// to look the page up and to put it in place.
TEST_F(StreamedPageBudget, ALoadersNewPagesTakeTheirMemoryOutsideTheLock) {
    constexpr uint64_t n = 1024;
    streamed_page_budget budget;
    lock_watching_memory heap(budget);
    direct_from_disk_async_ex source(task, memory_stream_wav(20 * n), heap, n, 0, budget);
    audio::page_reference_list pinned;
    source.pre_read(pinned, 0, int64_t(8 * n), true);
    source.pre_read(int64_t(12 * n), int64_t(3 * n), false);
    EXPECT_EQ(source.get(int64_t(18 * n)).get_buffer(0)[5], stream_sample(18 * n + 5));
    settle(source);
    EXPECT_EQ(source.get_resident_pages(), 8u + 4u + 1u);
    EXPECT_EQ(heap.taken_under_lock, 0) << "a page buffer was taken under the lock";
    pinned.clear();
}

} // namespace
