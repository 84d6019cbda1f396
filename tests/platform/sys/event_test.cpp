#include "sys/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Event, WaitTakesTheFlagsWhileWaitUntilSetLeavesThem) {
    platform::sys::event ev;
    ASSERT_EQ(ev.status(), 0);
    EXPECT_FALSE(ev.wait(0)) << "nothing set, no time to wait";
    EXPECT_FALSE(ev.wait(5)) << "times out";

    EXPECT_EQ(ev.signal(), 0);
    EXPECT_TRUE(ev.wait_until_set(0));
    EXPECT_TRUE(ev.wait_until_set(0)) << "a latch wait leaves the flags set";
    EXPECT_TRUE(ev.wait(0));
    EXPECT_FALSE(ev.wait(0)) << "a wait clears the flags";
}

TEST(Event, ASignalFromAnotherThreadWakesAnEndlessWait) {
    platform::sys::event ev;
    std::thread signaller([&] { ev.signal(); });
    EXPECT_TRUE(ev.wait(platform::sys::event::wait_forever));
    signaller.join();
}

} // namespace
