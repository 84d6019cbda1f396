#include "engine/engine_locks.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using dsp::sampler::lock_rank;
using dsp::sampler::ordered_hold;
using dsp::sampler::ranked_hold;
using dsp::sampler::ranked_section;
using dsp::sampler::ranked_spin_lock;

struct engine_and_project_locks {
    ranked_spin_lock engine_outer{lock_rank::engine_outer};
    ranked_spin_lock engine_process{lock_rank::engine_process};
    ranked_section engine_section{lock_rank::engine_section};
    ranked_spin_lock project_outer{lock_rank::project_outer};
    ranked_section project_section{lock_rank::project_section};
    ranked_spin_lock mixer{lock_rank::mixer};
};

TEST(EngineLocks, HoldsTakeInOrderAndReleaseInReverse) {
    engine_and_project_locks l;
    {
        ordered_hold hold(l.engine_outer, l.engine_process, l.engine_section, l.project_outer, l.mixer);
        EXPECT_TRUE(l.engine_outer.is_locked());
        EXPECT_EQ(l.engine_section.is_busy(), 1);
        EXPECT_TRUE(l.mixer.is_locked());
        // The holder may enter its section again whatever it took since.
        ranked_hold<ranked_section> again(l.engine_section);
    }
    EXPECT_FALSE(l.engine_outer.is_locked());
    EXPECT_FALSE(l.engine_process.is_locked());
    EXPECT_EQ(l.engine_section.is_busy(), 0);
    EXPECT_FALSE(l.project_outer.is_locked());
    EXPECT_FALSE(l.mixer.is_locked());

    // A try never waits, so it may come out of order; what follows it is checked against it.
    ranked_hold<ranked_spin_lock> project(l.project_outer);
    ASSERT_TRUE(l.engine_process.try_lock());
    l.engine_process.unlock();
    // Each thread keeps its own ranks.
    std::thread other([&] { ranked_hold<ranked_spin_lock> outer(l.engine_outer); });
    other.join();
}

TEST(EngineLocks, AnEngineLockAfterAProjectLockStopsTheProcess) {
    if (!dsp::sampler::lock_order_checked) GTEST_SKIP() << "the order is checked in debug builds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            engine_and_project_locks l;
            ranked_hold<ranked_spin_lock> project(l.project_outer);
            ranked_hold<ranked_spin_lock> engine(l.engine_outer);
        },
        "Assertion failed: lock_taken_in_order");
    EXPECT_DEATH(
        {
            engine_and_project_locks l;
            ranked_hold<ranked_spin_lock> mixer(l.mixer);
            ranked_hold<ranked_section> section(l.project_section);
        },
        "Assertion failed: lock_taken_in_order");
    EXPECT_DEATH(
        {
            engine_and_project_locks l;
            ranked_hold<ranked_spin_lock> outer(l.engine_outer);
            ranked_hold<ranked_spin_lock> twice(l.engine_outer);
        },
        "Assertion failed: lock_taken_in_order")
        << "a spin lock taken twice would wait for itself";
}

} // namespace
