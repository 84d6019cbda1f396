// Lookups and purges from several threads at once: a purge must never delete a source that
// a lookup is handing out, and every source handed out must read its sample.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio/pools/audio_pools.h"
#include "audio/pools/pools_test_support.h"
#include "base/err/exception.h"

namespace {

using namespace testing_support;
using quendel::filez::counted_source;
using quendel::filez::sample_url;

class AudioPoolsStress : public ::testing::Test, public content_tree {};

TEST_F(AudioPoolsStress, LookupsAndPurgesRunTogetherWithoutLosingASource) {
    qwsi_package("home/image files/p.qwsi",
                 {{"P/short.wav", 900}, {"P/other.wav", 950}, {"P/long.wav", 50000}});
    audio_file("F/short.wav", 1100);
    audio_file("F/long.wav", 60000);
    auto& pools = make_pools();
    struct sample {
        sample_url url;
        uint64_t frames;
    };
    // Three held in memory, two streamed.
    const std::vector<sample> samples = {
        {sample_url("com.package.root/P/short.wav"), 900}, {sample_url("com.package.root/P/other.wav"), 950},
        {sample_url("com.files.audio/F/short.wav"), 1100}, {sample_url("com.package.root/P/long.wav"), 50000},
        {sample_url("com.files.audio/F/long.wav"), 60000},
    };
    constexpr int lookup_threads = 3;
    constexpr int lookups_each = 600;
    std::atomic<int> running{lookup_threads};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < lookup_threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < lookups_each; ++i) {
                // Mostly samples held in memory, shared by the threads: a lookup finds a source
                // that another thread is just letting go of, so a purge has many chances to
                // fall between the lookup's find and its count.
                const std::size_t which =
                    i % 16 == 0 ? std::size_t(i / 16 + t) % samples.size() : std::size_t(i % 3);
                const sample& s = samples[which];
                try {
                    const counted_source source = pools.get_source(s.url, false);
                    const uint64_t frame = (uint64_t(i) * 7919u) % s.frames;
                    const auto page = source->get(int64_t(frame));
                    if (uint64_t(source->get_length()) != s.frames ||
                        page.get_buffer(0)[frame - page.get_first()] != stream_sample(frame))
                        ++wrong;
                } catch (const err::exception&) {
                    ++wrong;
                }
            }
            --running;
        });
    int purges = 0;
    threads.emplace_back([&] {
        // Bounded: the lookups end in any case, and the purges with them.
        do {
            pools.purge_unused();
            ++purges;
            std::this_thread::yield();
        } while (running.load() > 0 && purges < 100000);
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(purges, 0);

    pools.wait_until_idle();
    pools.purge_unused();
    EXPECT_EQ(pools.get_source_count(), 0u);
    EXPECT_EQ(pools.get_cached_file_count(), 0u);
    EXPECT_EQ(pools.get_page_allocator().get_bytes_in_use(), 0);
}

TEST_F(AudioPoolsStress, ConcurrentRescansRegisterEachPackageOnce) {
    auto& pools = make_pools();
    for (int i = 0; i < 4; ++i)
        qwsi_package("lib/image files/p" + std::to_string(i) + ".qwsi", {{"P/x.wav", 10}});
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            pools.reinit();
            (void)pools.get_source(sample_url("com.package.root/P/x.wav"), false);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(pools.get_pool_count(), 4u);
}

} // namespace
