#include "base/sync/locks.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace {

static_assert(std::is_same_v<synchronization::spin_lock, platform::sys::spin_lock>,
              "one spin lock for the whole system");

TEST(CriticalSection, BusyByteStaysSetUntilTheOutermostLeave) {
    synchronization::critical_section section;
    EXPECT_EQ(section.is_busy(), 0);
    section.enter();
    section.enter(); // re-entrant for its holder
    EXPECT_EQ(section.is_busy(), 1);
    section.leave();
    EXPECT_EQ(section.is_busy(), 1) << "still held once";

    bool other_entered = true;
    uint8_t busy_seen = 0;
    std::thread([&] {
        busy_seen = section.is_busy();
        other_entered = section.try_enter();
    }).join();
    EXPECT_EQ(busy_seen, 1);
    EXPECT_FALSE(other_entered);

    section.leave();
    EXPECT_EQ(section.is_busy(), 0);
    std::thread([&] {
        other_entered = section.try_enter();
        busy_seen = section.is_busy();
        if (other_entered) section.leave();
    }).join();
    EXPECT_TRUE(other_entered);
    EXPECT_EQ(busy_seen, 1);
}

} // namespace
