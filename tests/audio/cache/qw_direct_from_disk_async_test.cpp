#include "audio/cache/qw_direct_from_disk_async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The editor takes the page requests while streaming sources count more: every request is
// taken once, by one take or by the last.
TEST(StreamingStatistics, TakingThePageRequestsLosesNoneCountedMeanwhile) {
    quendel::filez::streaming_statistics statistics;
    constexpr uint32_t per_thread = 20000;
    std::atomic<bool> done{false};
    std::thread counters[2];
    for (std::thread& t : counters)
        t = std::thread([&] {
            for (uint32_t i = 0; i < per_thread; ++i) statistics.page_requests.fetch_add(1, std::memory_order_relaxed);
        });
    uint64_t taken = 0;
    std::thread taker([&] {
        while (!done.load()) taken += statistics.take_page_requests();
    });
    for (std::thread& t : counters) t.join();
    done = true;
    taker.join();
    taken += statistics.take_page_requests();
    EXPECT_EQ(taken, 2u * per_thread);
    EXPECT_EQ(statistics.page_requests.load(), 0u);
}

} // namespace
