// The kept overviews: found again for their own source only, evicted past the budget least
// recently shown first, dropped with their sample; and the worker that builds them.
#include "audio/display/overview_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "audio/tools/paged_test_source.h"
#include "base/test_wait.h"

namespace {

using testing_support::paged_test_source;

float wave(int64_t f, uint32_t c) { return float((f * (c + 3)) % 200) / 100.0f - 1.0f; }

tools::overview_ref overview_of(paged_test_source& s) {
    return std::make_shared<tools::overview_sample_source>(s, memory::virtual_allocator<float>());
}

// Holds the source as a sample in use would.
struct held_source {
    explicit held_source(int64_t frames) : source(frames, 2, 4096, wave), hold(&source) {}
    paged_test_source source;
    audio::counted_hold<audio::audio_sample_source> hold;
};

TEST(OverviewCache, FindsOnlyItsOwnSourceAndEvictsTheLeastRecentlyShown) {
    held_source a(128 * 1000), b(128 * 1000), c(128 * 1000);
    const uint64_t one = overview_of(a.source)->get_byte_size();
    tools::overview_cache cache(2 * one + one / 2);
    cache.insert(&a.source, overview_of(a.source));
    cache.insert(&b.source, overview_of(b.source));
    EXPECT_NE(cache.find(&a.source), nullptr) << "a shown again: b is now the oldest";
    EXPECT_EQ(cache.find(&c.source), nullptr);
    cache.insert(&c.source, overview_of(c.source));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(cache.find(&a.source), nullptr);
    EXPECT_EQ(cache.find(&b.source), nullptr) << "evicted";
    EXPECT_NE(cache.find(&c.source), nullptr);
    EXPECT_LE(cache.get_bytes(), cache.get_budget());
}

TEST(OverviewCache, AnEntryGoesWithItsSampleAndNeverPassesToAnother) {
    tools::overview_cache cache;
    {
        held_source a(128 * 100);
        cache.insert(&a.source, overview_of(a.source));
        EXPECT_EQ(a.source.get_reference_count(), 3) << "the sample's holder, the cache and its overview";
        a.hold.reset();
        // Nobody but the cache holds it: the entry goes at the next look-up, before the
        // source may go and another take its place.
        EXPECT_EQ(cache.find(nullptr), nullptr);
        EXPECT_EQ(cache.size(), 0u);
        EXPECT_EQ(a.source.get_reference_count(), 0);
    }
    held_source longer(128 * 200);
    EXPECT_EQ(cache.find(&longer.source), nullptr);
}

TEST(OverviewBuilder, BuildsOnItsWorkerAndCancelsOnTheWayOut) {
    held_source a(128 * 5000);
    tools::overview_builder builder;
    const auto job = builder.request(a.source);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(testing_support::wait_until([&] { return job->is_done(); }, [] { std::this_thread::yield(); }));
    ASSERT_NE(job->get_result(), nullptr);
    EXPECT_EQ(job->get_result()->get_length(), 5000);
    EXPECT_EQ(job->get_source(), &a.source);

    // Many queued, then the builder goes: every job ends first, none left running.
    std::vector<held_source*> sources;
    std::vector<memory::intrusive_ptr<tools::overview_job>> jobs;
    {
        tools::overview_builder quick;
        for (int i = 0; i < 8; ++i) {
            sources.push_back(new held_source(128 * 4000));
            if (auto j = quick.request(sources.back()->source)) jobs.push_back(j);
        }
    }
    for (const auto& j : jobs) EXPECT_TRUE(j->is_done());
    jobs.clear();
    for (held_source* s : sources) delete s;
}

} // namespace
