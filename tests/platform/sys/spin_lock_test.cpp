#include "sys/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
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

std::atomic<int> g_waits_told{0};
std::atomic<int> g_region_waits_told{0};
void count_wait(platform::sys::wait_kind kind, const void*) noexcept {
    g_waits_told.fetch_add(1);
    if (kind == platform::sys::wait_kind::region) g_region_waits_told.fetch_add(1);
}

// The diagnostics' observer hears of a wait that outlasted the short spins (a holder that keeps
// the lock until the waiter is told, however long the spins take on a busy machine) or met a
// critical region held by another thread, once each; never of a lock taken at once, nor of the
// owner entering its region again.
TEST(WaitObserver, HearsOfWaitsForAHolderOnlyOnceEach) {
    platform::sys::set_wait_observer(count_wait);
    g_waits_told = 0;
    g_region_waits_told = 0;
    platform::sys::spin_lock lock;
    platform::sys::critical_region region;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> free_lock(lock);
        platform::sys::scoped_lock<platform::sys::critical_region> free_region(region);
        platform::sys::scoped_lock<platform::sys::critical_region> again(region);
    }
    EXPECT_EQ(g_waits_told.load(), 0) << "free locks and the owner's re-entry";
    for (const bool spin : {true, false}) {
        std::atomic<bool> held{false};
        const int before = g_waits_told.load();
        const int regions_before = g_region_waits_told.load();
        std::thread holder([&] {
            if (spin) lock.lock();
            else region.enter();
            held = true;
            // Held until the waiter is told (the minute only keeps a broken observer from hanging).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (g_waits_told.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (spin) lock.unlock();
            else region.leave();
        });
        while (!held) std::this_thread::yield();
        if (spin) {
            lock.lock();
            lock.unlock();
        } else {
            region.enter();
            region.leave();
        }
        holder.join();
        EXPECT_EQ(g_waits_told.load(), before + 1) << (spin ? "a spin lock" : "a critical region");
        EXPECT_EQ(g_region_waits_told.load(), regions_before + (spin ? 0 : 1)) << "told which kind";
    }
    platform::sys::set_wait_observer(nullptr);
}

} // namespace
