// The class binder: construction through __call and new, properties, a checked self,
// __tostring and a __gc that releases the program object once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/lua.h"
#include "script/lua_class_binder.h"
#include "script/protected_call.h"

namespace {

using binder = corvath::lua_class_binder;

struct counter {
    double value = 0;
    static inline int released = 0;
};

int counter_get(void* self, lua_State* L) {
    lua_pushnumber(L, static_cast<counter*>(self)->value);
    return 1;
}
int counter_add(void* self, lua_State* L) {
    static_cast<counter*>(self)->value += lua_tonumber(L, 1);
    return 0;
}
const binder::method counter_methods[] = {{"get", counter_get}, {"add", counter_add}, {nullptr, nullptr}};
void counter_value_get(void* self, lua_State* L) { lua_pushnumber(L, static_cast<counter*>(self)->value); }
void counter_value_set(void* self, lua_State* L) { static_cast<counter*>(self)->value = lua_tonumber(L, 1); }
void counter_kind_get(void*, lua_State* L) { lua_pushstring(L, "counter"); }
const binder::property counter_properties[] = {
    {"value", counter_value_get, counter_value_set}, {"kind", counter_kind_get, nullptr}, {nullptr, nullptr, nullptr}};

void release_counter(void* p) noexcept {
    ++counter::released;
    delete static_cast<counter*>(p);
}
int construct_counter(lua_State* L) {
    auto* c = new counter;
    c->value = lua_tonumber(L, 2); // argument 1 is the class table
    binder::push(L, "counter", c);
    return 1;
}
const binder::class_description counter_class{"counter", counter_methods, counter_properties, construct_counter, release_counter};

int construct_other(lua_State* L) {
    binder::push(L, "other", new counter);
    return 1;
}
const binder::class_description other_class{"other", nullptr, nullptr, construct_other, release_counter};

class binder_test : public ::testing::Test {
protected:
    binder_test() {
        lua_State* L = state.get_state();
        corvath::run_protected(state, L, false, [](lua_State* S) {
            binder::register_class(S, counter_class);
            binder::register_class(S, other_class);
            return 0;
        });
        counter::released = 0;
    }

    // Runs the text; the error message, or "" when it ran.
    std::string run(const std::string& text) {
        corvath::lua::entry hold(state);
        lua_State* L = state.get_state();
        std::string error;
        if (corvath::lua::load_text(L, text, "test") != 0 || state.protected_call(L, 0, 0, false) != 0)
            error = corvath::lua::error_text(L);
        lua_settop(L, 0);
        return error;
    }
    std::string global_text(const char* name) {
        lua_State* L = state.get_state();
        lua_getglobal(L, name);
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(nil)";
        lua_pop(L, 1);
        return text;
    }

    corvath::lua state;
};

TEST_F(binder_test, ScriptsConstructCallAndPrintObjects) {
    struct row {
        const char* script;
        const char* expected; // the global "r" afterwards
    };
    const row rows[] = {
        {"local c = counter(5) c:add(2) r = c:get()", "7"},
        {"local c = counter.new(3) r = c:get()", "3"},
        {"local c = counter(1) c.value = 9 r = c.value", "9"},
        {"r = counter(1).kind", "counter"},
        {"r = tostring(getmetatable(counter(1)) == counter)", "true"},
        {"function counter.twice(self) return self:get() * 2 end r = counter(4):twice()", "8"},
        {"r = counter(1).missing == nil and 'nil' or 'set'", "nil"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(run(r.script), "") << r.script;
        EXPECT_EQ(global_text("r"), r.expected) << r.script;
    }
}

TEST_F(binder_test, ToStringShowsTheClassAndTheAddress) {
    ASSERT_EQ(run("c = counter(1) r = tostring(c)"), "");
    lua_State* L = state.get_state();
    lua_getglobal(L, "c");
    char address[32];
    std::snprintf(address, sizeof address, "%p", binder::test(L, -1, "counter"));
    lua_pop(L, 1);
    EXPECT_EQ(global_text("r"), std::string("counter (") + address + ")");
}

TEST_F(binder_test, AWrongSelfOrAReadOnlyPropertyRaisesAnError) {
    const char* rows[][2] = {
        {"counter.get(5)", "counter expected"},
        {"counter.get(other())", "counter expected"},
        {"counter.get({})", "counter expected"},
        {"local c = counter(1) c.kind = 'x'", "has no property 'kind'"},
        {"local c = counter(1) c.unknown = 1", "has no property 'unknown'"},
    };
    for (const auto& r : rows) {
        const std::string error = run(r[0]);
        EXPECT_NE(error.find(r[1]), std::string::npos) << r[0] << " gave " << error;
    }
}

TEST_F(binder_test, GarbageCollectionReleasesTheObjectOnce) {
    ASSERT_EQ(run("local c = counter(1) c = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(counter::released, 1);
    // Later collections release nothing more.
    ASSERT_EQ(run("keep = counter(2) collectgarbage()"), "");
    EXPECT_EQ(counter::released, 1);
}

TEST(lua_state_test, ObjectsStillHeldAreReleasedWhenTheStateCloses) {
    counter::released = 0;
    {
        corvath::lua state;
        lua_State* L = state.get_state();
        corvath::run_protected(state, L, false, [](lua_State* S) {
            binder::register_class(S, counter_class);
            return 0;
        });
        ASSERT_EQ(corvath::lua::load_text(L, "a = counter(1) b = counter(2)", "test"), 0);
        ASSERT_EQ(state.protected_call(L, 0, 0, false), 0);
    }
    EXPECT_EQ(counter::released, 2);
}

} // namespace
