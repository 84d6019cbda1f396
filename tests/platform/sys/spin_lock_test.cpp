#include "sys/spin_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sys/critical_region.h"

namespace {

TEST(SpinLock, TryLockFailsWhileHeldAndExcludesOthers) {
    platform::sys::spin_lock lock;
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    EXPECT_TRUE(lock.is_locked());
    lock.unlock();
    EXPECT_FALSE(lock.is_locked());

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CriticalRegion, IsReentrantForItsOwnerOnly) {
    platform::sys::critical_region region;
    region.enter();
    EXPECT_TRUE(region.try_enter()) << "the owner may enter again";
    bool other_entered = true;
    std::thread([&] { other_entered = region.try_enter(); }).join();
    EXPECT_FALSE(other_entered);
    region.leave();
    region.leave();
    std::thread([&] {
        other_entered = region.try_enter();
        if (other_entered) region.leave();
    }).join();
    EXPECT_TRUE(other_entered);
}

} // namespace
