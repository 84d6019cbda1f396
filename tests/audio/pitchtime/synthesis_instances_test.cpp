#include "audio/pitchtime/synthesis_instances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/pitchtime/soloist.h"
#include "base/test_error_text.h"
#include "base/test_wait.h"
#include "fake_kit.h"
#include "platform/pitchtime/allocation_probe.h"
#include "watched_source.h"

namespace {

using namespace pitchtime_testing;
using elastique::on_empty_pool;
using elastique::soloist;
using elastique::synthesis_context;

std::unique_ptr<soloist> make_soloist(synthesis_context& context, audio::audio_sample_source& source,
                                      on_empty_pool when_empty = on_empty_pool::fail_soft) {
    return std::make_unique<soloist>(source, source.get_length(), memory::counted_ptr<elastique::pitch_mark_instance>(),
                                     32, audio::loop_region(), memory::heap_memory::instance(), context, when_empty);
}

// Every channel of the output carries the same channel of the source.
bool renders_every_channel(soloist& s, uint32_t channels) {
    std::vector<std::vector<float>> out(channels, std::vector<float>(32, 0.0f));
    std::vector<float*> pointers;
    for (auto& row : out) pointers.push_back(row.data());
    if (!s.render(pointers.data(), 32)) return false;
    for (uint32_t c = 0; c < channels; ++c)
        for (int64_t k = 0; k < 32; ++k)
            if (out[c][size_t(k)] != frame_value(k, c)) return false;
    return true;
}

TEST(SynthesisInstances, OneAndTwoChannelPoolsStartFullTheOthersEmpty) {
    fake_log log;
    const fake_kit kit(&log);
    synthesis_context context(kit, false);
    for (uint32_t c = 1; c <= synthesis_context::max_channels; ++c) {
        const size_t expected = c <= 2 ? synthesis_context::initial_instances : 0;
        EXPECT_EQ(context.get_pool(c).get_free_count(), expected) << c;
        EXPECT_EQ(context.get_pool(c).get_member_count(), expected) << c;
        EXPECT_EQ(size_t(std::count(log.created_channels.begin(), log.created_channels.end(), int(c))), expected);
    }
    for (uint32_t c : {0u, synthesis_context::max_channels + 1})
        EXPECT_EQ(testing_support::error_text([&] { context.get_pool(c); }),
                  "elastique::synthesis_context::get_pool() no synthesis pool for " + std::to_string(c) + " channels!");
}

TEST(SynthesisInstances, EveryChannelCountPlaysThroughAnInstanceOfItsOwn) {
    fake_log log;
    const fake_kit kit(&log);
    synthesis_context context(kit, false);
    for (uint32_t c = 1; c <= 6; ++c) {
        SCOPED_TRACE(c);
        watched_source source(1000, c, 1 << 20);
        {
            // An audio-thread take from an empty pool goes without: silent and done.
            auto s = make_soloist(context, source);
            if (c > 2) {
                EXPECT_FALSE(s->has_synthesis());
                EXPECT_FALSE(s->is_playing());
                EXPECT_TRUE(s->has_finished());
                float row[32];
                float* out[6] = {row, row, row, row, row, row};
                EXPECT_FALSE(s->render(out, 32));
                EXPECT_EQ(context.get_miss_count(c), 1u);
                context.refill();
                EXPECT_EQ(context.get_pool(c).get_free_count(), synthesis_context::refill_target);
            }
        }
        auto s = make_soloist(context, source);
        ASSERT_TRUE(s->has_synthesis());
        EXPECT_EQ(context.get_pool(c).get_free_count(), synthesis_context::refill_target - 1);
        EXPECT_TRUE(renders_every_channel(*s, c));
    }
}

TEST(SynthesisInstances, AnInstanceGoesBackToItsPoolWithoutMarks) {
    fake_log log;
    const fake_kit kit(&log);
    synthesis_context context(kit, false);
    watched_source source(1000, 2, 1 << 20);
    auto first = make_soloist(context, source);
    auto second = make_soloist(context, source);
    EXPECT_EQ(context.get_pool(2).get_free_count(), 30u);
    const int cleared = log.marks_cleared;
    first.reset();
    second.reset();
    EXPECT_EQ(context.get_pool(2).get_free_count(), 32u);
    EXPECT_EQ(context.get_pool(2).get_member_count(), 32u);
    EXPECT_EQ(log.marks_cleared, cleared + 2);
}

TEST(SynthesisInstances, OutsideTheAudioThreadAnEmptyPoolMakesAnInstanceThatJoinsIt) {
    fake_log log;
    const fake_kit kit(&log);
    synthesis_context context(kit, false);
    watched_source source(1000, 5, 1 << 20);
    {
        auto s = make_soloist(context, source, on_empty_pool::create);
        EXPECT_TRUE(s->has_synthesis());
        EXPECT_TRUE(renders_every_channel(*s, 5));
        EXPECT_EQ(context.get_miss_count(5), 0u);
    }
    EXPECT_EQ(context.get_pool(5).get_free_count(), 1u);
    EXPECT_EQ(context.get_pool(5).get_member_count(), 1u);
}

TEST(SynthesisInstances, APoolOwnsAtMostItsCapacity) {
    elastique::synthesis_instances pool(1);
    for (size_t i = 0; i < elastique::synthesis_instances::capacity; ++i) ASSERT_TRUE(pool.admit());
    EXPECT_FALSE(pool.admit());
    EXPECT_EQ(pool.get_member_count(), elastique::synthesis_instances::capacity);
}

TEST(SynthesisInstances, TheWorkerTopsAPoolUpOnceItRunsLow) {
    const fake_kit kit(nullptr);
    synthesis_context context(kit, true);
    // Only the last take leaves fewer than refill_below free, so one refill follows it.
    const size_t takes = synthesis_context::initial_instances - synthesis_context::refill_below + 1;
    std::vector<elastique::shared_synthesis_instance> taken;
    for (size_t i = 0; i < takes; ++i) taken.push_back(context.take(nullptr, 32, 2, on_empty_pool::fail_soft));
    testing_support::wait_until(
        [&] { return context.get_pool(2).get_free_count() >= synthesis_context::refill_target; });
    EXPECT_EQ(context.get_pool(2).get_free_count(), synthesis_context::refill_target);
    taken.clear();
    EXPECT_EQ(context.get_pool(2).get_free_count(), synthesis_context::refill_target + takes);
}

TEST(SynthesisInstances, ThreadsTakeAndGiveBackWhileTheWorkerRefills) {
    const fake_kit kit(nullptr);
    synthesis_context context(kit, true);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&context, t] {
            const uint32_t channels = 1 + t % 3;
            for (int i = 0; i < 300; ++i) {
                auto a = context.take(nullptr, 32, channels, on_empty_pool::fail_soft);
                auto b = context.take(nullptr, 32, channels, on_empty_pool::fail_soft);
                if (a) a.get()->set_pitch_factor(1.5f);
                b = std::move(a);
            }
        });
    for (auto& t : threads) t.join();
    context.refill(); // waits for a refill the worker may be in the middle of
    for (uint32_t c = 1; c <= 3; ++c)
        EXPECT_EQ(context.get_pool(c).get_free_count(), context.get_pool(c).get_member_count()) << c;
}

TEST(SynthesisInstances, TheAudioThreadTakesGivesBackAndRendersWithoutAllocating) {
    const fake_kit kit(nullptr);
    synthesis_context context(kit, false);
    testing_support::paged_test_source source(100000, 2, 4096, frame_value);
    auto s = make_soloist(context, source);
    std::vector<float> left(32), right(32);
    float* out[] = {left.data(), right.data()};
    ASSERT_TRUE(s->render(out, 32)); // the scratch rows take the size they need once

    pitchtime_fixture::allocation_probe probe;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s->render(out, 32));
    for (int i = 0; i < 100; ++i) {
        auto instance = context.take(nullptr, 32, 2, on_empty_pool::fail_soft);
        ASSERT_TRUE(instance);
    }
    auto missed = context.take(nullptr, 32, 3, on_empty_pool::fail_soft);
    EXPECT_FALSE(missed);
    EXPECT_EQ(probe.count(), 0u);
}

} // namespace
