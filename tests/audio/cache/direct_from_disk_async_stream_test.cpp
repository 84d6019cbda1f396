// A ten-minute sample streamed from disk the way a voice plays it: block by block, asking for
// the pages ahead when it enters a page, with the sample start pinned as a zone pins it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"
#include "base/test_temp_folder.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_disk_async_ex;
using state = direct_from_disk_async_ex::page_state;

constexpr uint64_t ten_minutes = 10 * 60 * 44100; // 26 460 000 frames, ~50 MB as 16-bit mono
constexpr uint64_t page_frames = 24576;
constexpr uint64_t block = 256;
constexpr uint64_t ahead = 2; // pages asked for ahead of the one being played

class StreamingTenMinutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new temp_folder();
        path_ = *folder_ / "ten minutes.wav";
        write_stream_wav(path_, ten_minutes);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static temp_folder* folder_;
    static std::string path_;
};

temp_folder* StreamingTenMinutes::folder_ = nullptr;
std::string StreamingTenMinutes::path_;

TEST_F(StreamingTenMinutes, EveryFrameArrivesAheadOfTheReaderAndPinnedPagesStay) {
    quendel::filez::paged_memory memory(page_frames);
    synchronization::async_task task(4096);
    task.run();
    constexpr uint64_t limit = 16;
    audiofiles::cache::streamed_page_budget budget(limit * memory.get_page_buffer_size());
    direct_from_disk_async_ex source(task, open_stream_wav(path_), memory, page_frames, 0, budget);
    ASSERT_EQ(source.get_length(), int64_t(ten_minutes));
    const uint64_t pages = source.get_page_count();

    audio::page_reference_list pinned;
    source.pre_read(pinned, 0, int64_t(2 * page_frames), true);
    ASSERT_EQ(pinned.size(), 2u);
    const audio::float_data_page* pinned_pages[] = {pinned.front().get_page(), pinned.back().get_page()};

    uint64_t most_resident = 0;
    uint64_t frames_checked = 0;
    for (uint64_t page = 0; page < pages; ++page) {
        const uint64_t first = page * page_frames;
        // The page was asked for before the reader got here; give the worker (bounded) time
        // to finish it, then read it without asking for it again.
        const state on_arrival = source.get_page_state(page);
        ASSERT_NE(on_arrival, state::absent) << "page " << page << " was not read ahead";
        ASSERT_TRUE(eventually([&] { return source.get_page_state(page) == state::loaded; })) << page;
        source.pre_read(int64_t(first + page_frames), int64_t(ahead * page_frames), true);
        most_resident = std::max(most_resident, source.get_resident_pages());

        const uint64_t end = std::min(first + page_frames, ten_minutes);
        for (uint64_t frame = first; frame < end; frame += block) {
            const auto reference = source.get(int64_t(frame));
            const float* samples = reference.get_buffer(0) + (frame - reference.get_first());
            const uint64_t n = std::min(block, end - frame);
            for (uint64_t k = 0; k < n; ++k)
                if (samples[k] != stream_sample(frame + k)) FAIL() << "frame " << frame + k;
            frames_checked += n;
        }
    }
    EXPECT_EQ(frames_checked, ten_minutes);
    EXPECT_EQ(source.get_waits(), 0u) << "the reader never had to wait for a page";
    // Idle pages within the limit, plus the pinned ones, the one played and those in flight.
    EXPECT_LE(most_resident, limit + 2 + 1 + ahead);
    EXPECT_LE(memory.get_bytes_in_use(), int64_t((limit + 2 + 1 + ahead) * memory.get_page_buffer_size()));

    // The pinned pages stayed through the whole walk, and clear keeps them too.
    EXPECT_EQ(source.get_page_state(0), state::loaded);
    EXPECT_EQ(pinned.front().get_page(), pinned_pages[0]);
    EXPECT_EQ(pinned.back().get_page(), pinned_pages[1]);
    ASSERT_TRUE(eventually([&] { return source.get_reference_count() == 0; }));
    source.clear();
    EXPECT_EQ(source.get_resident_pages(), 2u);
    EXPECT_EQ(source.get_page_state(1), state::loaded);
    EXPECT_EQ(pinned.back().get_buffer(0)[100], stream_sample(page_frames + 100));
    pinned.clear();
    source.clear();
    EXPECT_EQ(source.get_resident_pages(), 0u);
    EXPECT_EQ(memory.get_bytes_in_use(), 0);
}

} // namespace
