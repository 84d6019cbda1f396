// A call's budget: instructions and C work in one count, and a deadline that only stops a
// call that has done real work; and a budget that several calls share.
#include <gtest/gtest.h>

#include <thread>

#include "lua_runner.h"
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

// Each call spends what it did from the shared budget and has at most what is left; once a
// call is stopped under it, every later call is stopped at once. Another thread's calls keep
// their own budgets meanwhile.
TEST(lua_call_meter_test, CallsUnderASharedBudgetSpendOneBudgetTogether) {
    script_fixture::lua_runner lua;
    corvath::lua_shared_budget shared({300000, 30.0});
    {
        corvath::lua::entry hold(lua.state);
        lua.state.set_shared_budget(&shared);
    }
    // About 100,000 units each: the first two fit, the third is stopped part way.
    const std::string piece = "local n = 0 for i = 1, 50000 do n = n + i end return n";
    EXPECT_EQ(lua.run(piece), "1250025000");
    EXPECT_EQ(lua.run(piece), "1250025000");
    EXPECT_FALSE(shared.is_spent());
    std::string other;
    std::thread([&] { other = lua.run("local n = 0 for i = 1, 400000 do n = n + 1 end return n"); }).join();
    EXPECT_EQ(other, "400000") << "another thread's call has a budget of its own";
    EXPECT_EQ(lua.run("local n = 0 for i = 1, 100000 do n = n + i end return n"),
              std::string("error: ") + corvath::lua::stop_message);
    EXPECT_TRUE(shared.is_spent());
    EXPECT_EQ(lua.run("return 1"), std::string("error: ") + corvath::lua::stop_message);
    {
        corvath::lua::entry hold(lua.state);
        lua.state.set_shared_budget(nullptr);
    }
    EXPECT_EQ(lua.run(piece), "1250025000");
}

} // namespace
