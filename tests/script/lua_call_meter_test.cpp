// A call's budget: instructions and C work in one count, and a deadline that only stops a
// call that has done real work.
#include <gtest/gtest.h>

#include "script/lua_call_meter.h"

namespace {

using corvath::lua_call_meter;

TEST(lua_call_meter_test, AStopLastsForTheRestOfTheCall) {
    lua_call_meter meter;
    meter.start({5000, 10.0});
    EXPECT_TRUE(meter.spend(3000));
    EXPECT_TRUE(meter.spend(2000));
    EXPECT_FALSE(meter.spend(1));
    EXPECT_EQ(meter.get_stop_reason(), lua_call_meter::stop_reason::budget);
    EXPECT_FALSE(meter.spend(0));
    meter.start({5000, 10.0});
    EXPECT_TRUE(meter.spend(1));
    EXPECT_FALSE(meter.is_stopped());
}

// Past the deadline from the start: a short call is what the system delayed, not a runaway.
TEST(lua_call_meter_test, TimeRunsOutOnlyForACallThatWorks) {
    lua_call_meter meter;
    meter.start({1000000, 0.0});
    for (int i = 0; i < 49; ++i) EXPECT_TRUE(meter.spend(1000)) << i;
    EXPECT_FALSE(meter.spend(1000));
    EXPECT_EQ(meter.get_stop_reason(), lua_call_meter::stop_reason::time);
    EXPECT_EQ(meter.get_spent(), 50000);
}

} // namespace
