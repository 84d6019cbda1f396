// The delay memory: grown only off the audio thread, handed over silent by an exchange, and
// never freed or allocated by the thread that processes.
#include <gtest/gtest.h>

#include <memory>

#include "delay_test_support.h"
#include "fx/delay/delay_memory.h"
#include "platform/pitchtime/allocation_probe.h"

using dsp::sampler::delay_memory;

namespace {
bool silent(const delay_memory& m) {
    for (uint32_t c = 0; c < m.channels(); ++c)
        for (uint64_t i = 0; i < m.frames(); ++i)
            if (m.channel(c)[i] != 0.0f) return false;
    return true;
}
void fill(delay_memory& m, float v) {
    for (uint32_t c = 0; c < m.channels(); ++c) std::fill(m.channel(c), m.channel(c) + m.frames(), v);
}
} // namespace

TEST(delay_memory, reserve_only_grows_and_the_grown_memory_is_silent) {
    delay_memory m(3, 100);
    EXPECT_EQ(m.channels(), 3u);
    EXPECT_EQ(m.frames(), 100u);
    EXPECT_TRUE(silent(m));
    fill(m, 0.5f);
    EXPECT_FALSE(m.reserve(50));
    EXPECT_FALSE(m.reserve(100));
    EXPECT_EQ(m.channel(2)[99], 0.5f); // kept
    EXPECT_TRUE(m.reserve(400));
    EXPECT_EQ(m.frames(), 400u);
    EXPECT_TRUE(silent(m));
    fill(m, 1.0f);
    m.clear_front(10);
    EXPECT_EQ(m.channel(1)[9], 0.0f);
    EXPECT_EQ(m.channel(1)[10], 1.0f);
    m.clear_front(100000); // clamped to the length
    EXPECT_TRUE(silent(m));
}

TEST(delay_memory, a_request_is_grown_by_the_worker_and_installed_without_allocating) {
    delay_memory m(2, 64);
    fill(m, 0.25f);
    {
        pitchtime_fixture::allocation_probe probe;
        m.request(32); // already long enough: nothing asked
        EXPECT_FALSE(m.is_growing());
        m.request(5000);
        m.request(4000); // a smaller one while the first is pending changes nothing
        EXPECT_EQ(probe.count(), 0u);
    }
    ASSERT_TRUE(delay_test::worker_done());
    EXPECT_EQ(m.frames(), 64u); // nothing changes until the audio side installs it
    {
        pitchtime_fixture::allocation_probe probe;
        EXPECT_TRUE(m.install_grown());
        EXPECT_FALSE(m.install_grown());
        EXPECT_EQ(probe.count(), 0u);
    }
    EXPECT_EQ(m.frames(), 5000u);
    EXPECT_FALSE(m.is_growing());
    EXPECT_TRUE(silent(m));
    ASSERT_TRUE(delay_test::worker_done()); // the old memory is freed there
}

TEST(delay_memory, memory_reserved_meanwhile_wins_over_a_smaller_grown_one) {
    delay_memory m(1, 16);
    m.request(1000);
    ASSERT_TRUE(delay_test::worker_done());
    m.reserve(2000);
    EXPECT_FALSE(m.install_grown());
    EXPECT_EQ(m.frames(), 2000u);
    ASSERT_TRUE(delay_test::worker_done());
}

TEST(delay_memory, a_memory_destroyed_with_a_request_pending_leaves_the_worker_nothing_dangling) {
    for (int i = 0; i < 20; ++i) {
        auto m = std::make_unique<delay_memory>(2, 8);
        m->request(100000 + uint64_t(i));
        m.reset();
    }
    EXPECT_TRUE(delay_test::worker_done());
}

TEST(delay_memory, swap_exchanges_contents_and_pending_growth) {
    delay_memory a(2, 10), b(2, 20);
    fill(b, 1.0f);
    a.swap(b);
    EXPECT_EQ(a.frames(), 20u);
    EXPECT_EQ(a.channel(1)[19], 1.0f);
    EXPECT_EQ(b.frames(), 10u);
    b.request(300);
    ASSERT_TRUE(delay_test::worker_done());
    EXPECT_FALSE(a.install_grown());
    EXPECT_TRUE(b.install_grown());
    EXPECT_EQ(b.frames(), 300u);
}
