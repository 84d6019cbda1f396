#include "fx/core/lfo_phase.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using dsp::lfo_phase;
using dsp::lfo_random;

TEST(lfo_phase, init_sets_every_field_and_wraps_a_start_beyond_one) {
    lfo_phase p;
    p.init(2.0, 48000.0, 1.25);
    EXPECT_DOUBLE_EQ(p.phase, 0.25);
    EXPECT_DOUBLE_EQ(p.increment, 1.0 / 24000.0);
    EXPECT_EQ(p.frequency, 2.0);
    EXPECT_EQ(p.sample_rate, 48000.0);
    EXPECT_EQ(p.wrap_marker, -1.0);
    EXPECT_GE(p.random_value, -1.0);
    EXPECT_LT(p.random_value, 1.0);
    EXPECT_EQ(p.smoothing, 0.0);
    EXPECT_DOUBLE_EQ(p.smoothing_step, 200.0 / 48000.0);
    EXPECT_EQ(p.smoothing_2, 0.0);
}

TEST(lfo_phase, the_wrap_step_renews_the_levels_only_at_the_end_of_a_cycle) {
    lfo_phase p;
    p.init(1.0, 100.0, 0.0);
    p.wrap_marker = 1.0;
    p.phase = 0.999;
    const double level = p.random_value;
    dsp::lfo_random_step(p);
    EXPECT_EQ(p.wrap_marker, 1.0) << "below 1 nothing changes";
    EXPECT_EQ(p.random_value, level);

    p.phase = 1.0;
    dsp::lfo_random_step(p);
    EXPECT_EQ(p.phase, 0.0);
    EXPECT_EQ(p.wrap_marker, -1.0);
    EXPECT_NE(p.random_value, level);

    p.phase = 3.75;
    dsp::lfo_random_step(p);
    EXPECT_EQ(p.phase, 0.75);
}

TEST(lfo_random, draws_31_bits_and_each_owner_its_own_sequence) {
    lfo_random a(42), b(42), c;
    std::set<uint32_t> seen;
    double low = 1.0, high = -1.0;
    for (int i = 0; i < 20000; ++i) {
        const uint32_t x = a.next();
        ASSERT_LT(x, 1u << 31);
        EXPECT_EQ(x, b.next()) << "one seed, one sequence";
        seen.insert(x);
        const double level = c.level();
        low = std::min(low, level);
        high = std::max(high, level);
    }
    EXPECT_GT(seen.size(), 19990u);
    EXPECT_GE(low, -1.0);
    EXPECT_LT(high, 1.0);
    EXPECT_LT(low, -0.99);
    EXPECT_GT(high, 0.99);
    EXPECT_NE(lfo_random().next(), lfo_random().next()) << "records built one after the other draw apart";
}

TEST(lfo_random, owners_on_several_threads_share_no_state) {
    // Each thread's records draw alone; run under the thread sanitizer this shows no race.
    std::vector<std::thread> threads;
    std::vector<uint32_t> last(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &last] {
            lfo_phase p;
            p.init(1000.0, 1000.0, 0.0);
            for (int i = 0; i < 10000; ++i) {
                p.phase += p.increment;
                dsp::lfo_random_step(p);
            }
            last[std::size_t(t)] = uint32_t((p.random_value + 1.0) * 1073741824.0);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(std::set<uint32_t>(last.begin(), last.end()).size(), 4u);
}
