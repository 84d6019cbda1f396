// The saved form of scripts' tables and its restore in an empty environment.
#include <gtest/gtest.h>

#include "lua_runner.h"
#include "script/lua_table_text.h"
#include "script/protected_call.h"

namespace lua_table_text_test {

using corvath::table_text::restore_global;
using corvath::table_text::save_global;

std::optional<std::string> saved(script_fixture::lua_runner& r, const char* name, bool* refused = nullptr) {
    corvath::lua::entry hold(r.state);
    return save_global(r.state, name, refused);
}

bool restored(script_fixture::lua_runner& r, const std::string& text, const char* name) {
    corvath::lua::entry hold(r.state);
    bool ran = false;
    corvath::run_protected(r.state, r.state.get_state(), false, [&](lua_State* S) {
        ran = restore_global(S, text, name);
        return 0;
    });
    lua_settop(r.state.get_state(), 0);
    return ran;
}

TEST(lua_table_text_test, TablesSaveInTheirTextForm) {
    struct row {
        const char* script;
        const char* text;
    };
    const row rows[] = {
        {"t = {}", "t = {}"},
        {"t = {[1] = 'x'}", "t = {[1] = \"x\", }"},
        {"t = {a = true}", "t = {[\"a\"] = true, }"},
        {"t = {a = {b = 0.5}}", "t = {[\"a\"] = {[\"b\"] = 0.5, }, }"},
        {"t = {q = 'a\"b\\\\c\\n'}", "t = {[\"q\"] = \"a\\\"b\\\\c\\n\", }"},
        {"t = {n = 0/0, p = 1/0}", nullptr},  // order of keys not fixed: checked below
        {"t = {f = print or tostring}", "t = {[\"f\"] = nil, }"},
        {"t = 5", "t = {}"},
    };
    for (const row& r : rows) {
        script_fixture::lua_runner lua;
        ASSERT_EQ(lua.run(r.script), "") << r.script;
        const std::optional<std::string> text = saved(lua, "t");
        ASSERT_TRUE(text.has_value()) << r.script;
        if (r.text != nullptr) {
            EXPECT_EQ(*text, r.text) << r.script;
        } else {
            EXPECT_NE(text->find("[\"n\"] = 0/0, "), std::string::npos);
            EXPECT_NE(text->find("[\"p\"] = 1/0, "), std::string::npos);
        }
    }
}

TEST(lua_table_text_test, CyclesAndDeepNestingAreRefused) {
    for (const char* script : {"t = {} t.me = t", "t = {} local c = t for i = 1, 100 do c.x = {} c = c.x end"}) {
        script_fixture::lua_runner lua;
        ASSERT_EQ(lua.run(script), "");
        bool refused = false;
        EXPECT_FALSE(saved(lua, "t", &refused).has_value()) << script;
        EXPECT_TRUE(refused) << script;
    }
}

TEST(lua_table_text_test, ARestoreSeesNothingOfTheScriptAndTakesOnlyItsTable) {
    script_fixture::lua_runner lua;
    ASSERT_EQ(lua.run("secret = 1 t = {old = true}"), "");
    // The text runs without the globals: it cannot reach string, os or the script's values.
    EXPECT_TRUE(restored(lua, "t = {v = secret, s = type(string)}", "t") == false);
    EXPECT_EQ(lua.run("return t.old"), "true");
    EXPECT_TRUE(restored(lua, "t = {v = 2} other = 3", "t"));
    EXPECT_EQ(lua.run("return t.v, t.old, other"), "2,nil,nil");
    // A text that leaves no table keeps the one there is.
    EXPECT_TRUE(restored(lua, "t = 7", "t"));
    EXPECT_EQ(lua.run("return t.v"), "2");
    // Binary chunks and texts that do not compile change nothing.
    EXPECT_FALSE(restored(lua, "\033Lua", "t"));
    EXPECT_FALSE(restored(lua, "t = {", "t"));
    EXPECT_EQ(lua.run("return t.v"), "2");
}

TEST(lua_table_text_test, ASavedTableComesBackTheSame) {
    script_fixture::lua_runner lua;
    ASSERT_EQ(lua.run("t = {1, 'two', {x = -0.25, y = 'a\\0b'}, flag = false}"), "");
    const std::optional<std::string> text = saved(lua, "t");
    ASSERT_TRUE(text.has_value());
    script_fixture::lua_runner other;
    EXPECT_TRUE(restored(other, *text, "t"));
    EXPECT_EQ(other.run("return t[1], t[2], t[3].x, #t[3].y, t.flag"), "1,two,-0.25,3,false");
}

} // namespace lua_table_text_test
