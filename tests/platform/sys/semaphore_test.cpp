#include "sys/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

} // namespace
