#include "engine/layer/deferred_release_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/counting_source.h"

namespace {

using dsp::sampler::deferred_release_queue;
using test_support::counting_source;

// The injected host clock.
uint32_t g_host_ms = 0;
uint32_t test_clock() noexcept { return g_host_ms; }

struct queue_fixture : ::testing::Test {
    void SetUp() override { g_host_ms = 1000; }
    std::vector<std::unique_ptr<counting_source>> make(int n) {
        std::vector<std::unique_ptr<counting_source>> v;
        for (int i = 0; i < n; ++i) v.push_back(std::make_unique<counting_source>());
        return v;
    }
};

TEST_F(queue_fixture, default_capacity_and_overflow_of_a_queue_made_for_three) {
    deferred_release_queue big(0);
    EXPECT_EQ(big.capacity(), 64000u);

    auto s = make(4);
    deferred_release_queue q(0, 3, &test_clock);
    for (int i = 0; i < 3; ++i) q.push(s[i].get());
    try {
        q.push(s[3].get());
        FAIL() << "a fourth push must fail";
    } catch (const Container::error::fifo_stack_overflow& e) {
        EXPECT_EQ(std::string(e.what()), "fifo_stack::push() stack is full! cannot append anything!");
    }
    // The refused record left no counts behind; the stored ones hold one of each.
    EXPECT_EQ(s[3]->get_reference_count(), 0);
    EXPECT_EQ(s[3]->get_user_count(), 0);
    EXPECT_EQ(s[0]->get_reference_count(), 1);
    EXPECT_EQ(s[0]->get_user_count(), 1);
    q.flush();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i]->get_reference_count(), 0);
        EXPECT_EQ(s[i]->get_user_count(), 0);
        EXPECT_EQ(s[i]->clears, 1);
    }
}

TEST_F(queue_fixture, releases_in_order_by_the_clock_and_frees_only_off_the_audio_thread) {
    auto s = make(3);
    deferred_release_queue q(100, 8, &test_clock);
    q.push(s[0].get()); // due at 1100
    g_host_ms = 1050;
    q.release_due();
    q.push(s[1].get()); // due at 1150
    q.push(s[2].get()); // due at 1150

    struct step {
        uint32_t host_ms;
        std::size_t queued, waiting_for_collect;
    };
    const step steps[] = {
        {1099, 3, 0},
        {1100, 2, 1}, // due exactly at its time
        {1149, 2, 1},
        {1150, 0, 3},
    };
    for (const step& st : steps) {
        g_host_ms = st.host_ms;
        q.release_due();
        EXPECT_EQ(q.size(), st.queued) << "at " << st.host_ms;
        EXPECT_EQ(q.pending_clears(), st.waiting_for_collect) << "at " << st.host_ms;
        EXPECT_EQ(s[0]->clears + s[1]->clears + s[2]->clears, 0) << "the block never clears";
    }
    q.collect();
    for (auto& x : s) {
        EXPECT_EQ(x->clears, 1);
        EXPECT_EQ(x->get_reference_count(), 0);
        EXPECT_EQ(x->get_user_count(), 0);
    }
}

TEST_F(queue_fixture, a_record_not_yet_due_holds_back_later_due_ones) {
    auto s = make(2);
    deferred_release_queue q(500, 8, &test_clock);
    q.push(s[0].get()); // due at 1500
    q.set_delay(0);
    q.push(s[1].get()); // due at 1000, but behind the first
    g_host_ms = 1200;
    q.release_due();
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(q.pending_clears(), 0u);
    g_host_ms = 1500;
    q.release_due();
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(q.pending_clears(), 2u);
}

TEST_F(queue_fixture, a_sample_held_elsewhere_keeps_its_data) {
    counting_source held;
    counting_source later;
    deferred_release_queue q(0, 8, &test_clock);
    held.add_reference();
    q.push(&held);
    q.release_due();
    q.collect();
    EXPECT_EQ(held.clears, 0);
    EXPECT_EQ(held.get_reference_count(), 1);
    EXPECT_EQ(held.get_user_count(), 0);

    // Taken up again after the block let it go: collect() leaves it alone too.
    q.push(&later);
    q.release_due();
    later.add_reference();
    q.collect();
    EXPECT_EQ(later.clears, 0);
    later.remove_reference();
    held.remove_reference();
}

TEST_F(queue_fixture, records_taken_before_the_clock_wraps_are_released_after_it) {
    g_host_ms = 0xFFFFFF00u;
    auto s = make(1);
    deferred_release_queue q(0x200, 8, &test_clock);
    q.push(s[0].get()); // due 0x100 ms past the wrap
    g_host_ms = 0x000000F0u;
    q.release_due();
    EXPECT_EQ(q.size(), 1u);
    g_host_ms = 0x00000100u;
    q.release_due();
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(q.get_clock(), 0x100000100ull);
}

TEST_F(queue_fixture, the_destructor_flushes_and_a_pop_of_an_empty_ring_raises_underflow) {
    auto s = make(2);
    {
        deferred_release_queue q(1000000, 8, &test_clock);
        q.push(s[0].get());
        q.push(s[1].get());
    }
    for (auto& x : s) {
        EXPECT_EQ(x->clears, 1);
        EXPECT_EQ(x->get_reference_count(), 0);
    }
    Container::fifo_stack<dsp::sampler::cleanup_sample> ring(2);
    try {
        ring.pop();
        FAIL();
    } catch (const Container::error::fifo_stack_underflow& e) {
        EXPECT_EQ(std::string(e.what()), "fifo_stack::pop() stack is empty! cannot return anything!");
    }
}

} // namespace

namespace {

// A flush on another thread and the block's releases share the one consumer side: every
// record is released exactly once.
TEST(deferred_release_queue_threads, flush_beside_the_block_releases_each_record_once) {
    std::vector<std::unique_ptr<counting_source>> s;
    for (int i = 0; i < 64; ++i) s.push_back(std::make_unique<counting_source>());
    {
        // Room for every record: while a flush owns the consumer side the block's releases
        // wait, and a slow flusher (under a sanitizer) must not overflow the ring.
        deferred_release_queue q(0, 16384);
        std::atomic<bool> done{false};
        std::thread flusher([&] {
            while (!done.load()) q.flush();
        });
        for (int round = 0; round < 200; ++round) {
            for (auto& x : s) q.push(x.get());
            q.release_due();
        }
        done = true;
        flusher.join();
        q.flush();
    }
    for (auto& x : s) {
        EXPECT_EQ(x->get_reference_count(), 0);
        EXPECT_EQ(x->get_user_count(), 0);
        // Cleared only when the last of its records went.
        EXPECT_GE(x->clears, 1);
        EXPECT_LE(x->clears, 200);
    }
}

} // namespace

// ---- a layer's voices and the queue ----

#include "engine/layer/layer_audio.h"
#include "voice/voice_fixture.h"

namespace {

TEST(LayerVoices, AHardResetRemovesEveryVoiceAndFlushesTheQueue) {
    testing_support::zone_fixture z(1000, 1);
    const int64_t base = z.source.get_reference_count();
    deferred_release_queue queue(1000000, 16, &test_clock);
    dsp::sampler::layer_audio layer("L", 1);
    layer.set_outputs(&queue, 1, 0);
    for (int i = 0; i < 3; ++i) layer.get_voices().add(z.make(testing_support::zone_fixture::settings()));
    layer.get_voices().publish_snapshot();
    EXPECT_EQ(layer.get_voices().get_active_count(), 3);

    layer.reset_hard();
    EXPECT_TRUE(layer.get_voices().get_list().empty());
    EXPECT_EQ(layer.get_voices().get_active_count(), 0);
    EXPECT_EQ(queue.size(), 0u) << "flushed although not due";
    EXPECT_EQ(z.source.get_reference_count(), base);
    EXPECT_EQ(z.source.get_user_count(), 0);
}

} // namespace
