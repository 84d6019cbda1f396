#include "sys/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "base/test_wait.h"

namespace {

TEST(Semaphore, CountsSignalsAndWakesAWaiter) {
    platform::sys::semaphore sem(2);
    ASSERT_EQ(sem.status(), 0);
    EXPECT_TRUE(sem.try_wait());
    EXPECT_TRUE(sem.try_wait());
    EXPECT_FALSE(sem.try_wait()) << "the initial count is used up";
    EXPECT_EQ(sem.signal(), 0);
    EXPECT_TRUE(sem.try_wait());

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_EQ(sem.wait(), 0);
        woke = true;
    });
    EXPECT_EQ(sem.signal(), 0);
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(sem.try_wait()) << "the waiter took the one signal";
}

TEST(Semaphore, TimedWaitTakesAUnitOrRunsOut) {
    platform::sys::semaphore sem(1);
    EXPECT_EQ(sem.wait_for(1000), 0) << "a unit is there: no waiting";
    EXPECT_EQ(sem.wait_for(5), ETIMEDOUT);
    EXPECT_EQ(sem.wait_for(0), ETIMEDOUT);

    std::thread signaller([&] { EXPECT_EQ(sem.signal(), 0); });
    EXPECT_EQ(sem.wait_for(unsigned(std::chrono::milliseconds(testing_support::hang_limit).count())), 0);
    signaller.join();
    EXPECT_FALSE(sem.try_wait());
}

} // namespace
