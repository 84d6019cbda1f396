// The sandbox's replacements: xpcall's handler under the budget, a collector the program
// paces, string.rep's refusals, and library functions that charge their work before doing it.
#include <gtest/gtest.h>

#include <string>

#include "lua_runner.h"

namespace {

struct row {
    const char* text;     // Lua returning the values
    const char* expected; // lua_runner's form
    bool on_audio_thread = false;
};

constexpr const char* stopped = "error: script stopped: it ran too long";

void check(script_fixture::lua_runner& lua, const row* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(lua.run(rows[i].text, rows[i].on_audio_thread), rows[i].expected) << rows[i].text;
}

TEST(lua_sandbox_test, XpcallRunsItsHandlerUnderTheBudget) {
    script_fixture::lua_runner lua;
    const row rows[] = {
        {"return xpcall(function() return 1, 2 end, error)", "true,1,2"},
        {"return select('#', xpcall(function() end, error))", "1"},
        {"return xpcall(function() error('x') end, function(e) return 'handled ' .. e end)", "false,handled test:1: x"},
        {"return xpcall(function() error({}) end, function(e) return type(e) end)", "false,table"},
        {"return xpcall(error, error)", "false,error in error handling"},
        {"return xpcall(function() end)", "error: test:1: bad argument #2 to 'xpcall' (value expected)"},
        {"local function loop() while true do end end return xpcall(loop, loop)", stopped, true},
        {"return xpcall(error, function() while true do end end)", stopped, true},
        {"return pcall(xpcall, function() while true do end end, error)", stopped, true},
    };
    check(lua, rows, std::size(rows));
    EXPECT_EQ(lua.run("return 1 + 1", true), "2");
}

TEST(lua_sandbox_test, TheProgramPacesTheCollector) {
    script_fixture::lua_runner lua;
    const row rows[] = {
        {"return type(collectgarbage('count'))", "number"},
        {"return collectgarbage(), type(collectgarbage('step'))", "0,boolean"},
        {"return collectgarbage('stop'), collectgarbage('setpause', 1000), collectgarbage('setstepmul', 0)", "0,0,0"},
        // A stopped collector would let this grow to about ten megabytes.
        {"collectgarbage('stop') for i = 1, 2e5 do local t = {i} end return collectgarbage('count') < 2048", "true"},
        {"return collectgarbage('nonsense')", "error: test:1: bad argument #1 to 'collectgarbage' (invalid option 'nonsense')"},
        {"return collectgarbage('collect'), collectgarbage('step')", "0,false", true},
    };
    check(lua, rows, std::size(rows));
}

TEST(lua_sandbox_test, StringRepRefusesWhatCannotFit) {
    script_fixture::lua_runner lua;
    const row rows[] = {
        {"return string.rep('ab', 3), ('x'):rep(2.9)", "ababab,xx"},
        {"return string.rep('x', 0), string.rep('x', -1), string.rep('', 5), string.rep('x', 0/0)", ",,,"},
        {"return string.rep('', 2^31 - 1)", "error: test:1: string.rep: repeat count too large"},
        {"return string.rep('x', 1/0)", "error: test:1: string.rep: repeat count too large"},
        {"return string.rep('abcd', 5e6)", "error: test:1: string.rep: the result would not fit in the script's memory"},
        {"return #string.rep('abc', 1e6)", "3000000"},
    };
    check(lua, rows, std::size(rows));
}

TEST(lua_sandbox_test, ChargedFunctionsKeepTheirResultsAndMessages) {
    script_fixture::lua_runner lua;
    const row rows[] = {
        {"return string.upper('abc'), ('Hi'):lower(), ('abc'):sub(2), ('abc'):byte(1, -1)", "ABC,hi,bc,97,98,99"},
        {"return string.format('%5.1f|%q', 1.25, 'a\"b'), string.len('abc'), string.reverse('ab')", "  1.2|\"a\\\"b\",3,ba"},
        {"local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) return table.concat(t, ',')", "3,2,1"},
        {"local t = {1, 2} table.insert(t, 1, 0) table.insert(t, 9) return table.concat(t, ','), table.remove(t), table.remove(t, 1)",
         "0,1,2,9,9,0"},
        {"return table.maxn({1, 2, [10] = 3}), unpack({1, 2})", "10,1,2"},
        {"return string.upper()", "error: test:1: bad argument #1 to 'upper' (string expected, got no value)"},
        {"return table.insert()", "error: test:1: bad argument #1 to 'insert' (table expected, got no value)"},
        {"return ('x'):rep()", "error: test:1: bad argument #1 to 'rep' (number expected, got no value)"},
    };
    check(lua, rows, std::size(rows));
}

// A call that would run past the budget is refused before it starts: the table is untouched.
TEST(lua_sandbox_test, WorkBeyondTheBudgetIsRefusedBeforeTheCall) {
    script_fixture::lua_runner lua;
    EXPECT_EQ(lua.run("big = {} for i = 1, 1e5 do big[i] = -i end"), "");
    const row rows[] = {
        {"table.sort(big)", stopped, true},
        {"return big[1], big[100000]", "-1,-100000", true},
        {"local t = {} for i = 1, 1e9 do table.insert(t, 1, i) end", stopped, true},
        {"local t = {} for i = 1, 500 do t[i] = 'x' end for i = 1, 1e9 do table.concat(t) end", stopped, true},
        {"local s = ('x'):rep(1e4) for i = 1, 1e9 do s:upper() end", stopped, true},
    };
    check(lua, rows, std::size(rows));
}

} // namespace
