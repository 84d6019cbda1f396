// The sandbox's pattern functions: Lua 5.1's results and messages, a nesting limit instead of a
// C stack overflow, and every step charged to the call's budget.
#include <gtest/gtest.h>

#include <string>

#include "lua_runner.h"

namespace {

struct row {
    const char* text;     // Lua returning the values
    const char* expected; // lua_runner's form
};

void check(const row* rows, std::size_t count) {
    script_fixture::lua_runner lua;
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(lua.run(rows[i].text), rows[i].expected) << rows[i].text;
}

TEST(lua_patterns_test, FindAndMatchGiveLuasResults) {
    const row rows[] = {
        {"return string.find('hello world', 'o w')", "5,7"},
        {"return string.find('hello', 'l+')", "3,4"},
        {"return string.find('hello', 'xyz')", "nil"},
        {"return string.find('a.b', '.', 1, true)", "2,2"},
        {"return string.find('a+b', '+', 1, true)", "2,2"},
        {"return string.find('abc', 'b', -1)", "nil"},
        {"return string.find('abc', 'c', -1)", "3,3"},
        {"return string.find('abc', '', 10)", "4,3"},
        {"return string.find('hello', 'l*')", "1,0"},
        {"return string.find('a$b', '$b')", "2,3"},
        {"return string.find('abc', 'c$')", "3,3"},
        {"return string.find('abc', '^b')", "nil"},
        {"return string.find('key=val', '(%w+)=(%w+)')", "1,7,key,val"},
        {"return string.match('key = value', '(%w+)%s*=%s*(%w+)')", "key,value"},
        {"return string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')", "2024,01,05"},
        {"return string.match('hello', '()ll()')", "3,5"},
        {"return string.match('  trim  ', '^%s*(.-)%s*$')", "trim"},
        {"return string.match('f(a(b)c)', '%b()')", "(a(b)c)"},
        {"return string.match('THE (quick) fox', '%f[%a]%a+', 4)", "quick"},
        {"return string.match('abcabc', '(abc)%1')", "abc"},
        {"return string.match('hello', '.-l')", "hel"},
        {"return string.match('abc', '[^a]+')", "bc"},
        {"return string.match('a]b', '[]]')", "]"},
        {"return string.match('x9_', '[%d_]+')", "9_"},
        {"return string.match('Hi5', '%u%l%d')", "Hi5"},
        {"return string.match('a.b', '%.')", "."},
        {"return ('value'):match('^(v)(.*)$')", "v,alue"},
        {"return #string.match(('a'):rep(150), ('a?'):rep(150) .. '$')", "150"},
    };
    check(rows, std::size(rows));
}

TEST(lua_patterns_test, GsubAndGmatchGiveLuasResults) {
    const row rows[] = {
        {"return string.gsub('hello world', 'o', '0')", "hell0 w0rld,2"},
        {"return string.gsub('abc', '%w', '%0%0')", "aabbcc,3"},
        {"return string.gsub('abc', '', '-')", "-a-b-c-,4"},
        {"return string.gsub('hello world', '(%w+)', '<%1>')", "<hello> <world>,2"},
        {"return string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})", "Ann is 7,2"},
        {"return string.gsub('abc', '%w', function(c) return c:upper() .. '.' end)", "A.B.C.,3"},
        {"return string.gsub('abc', '%w', function(c) if c == 'b' then return false end return 'x' end)", "xbx,3"},
        {"return string.gsub('aaa', 'a', 'b', 2)", "bba,2"},
        {"return string.gsub('hello', '^h', 'J')", "Jello,1"},
        {"return string.gsub('50%', '%%', ' percent')", "50 percent,1"},
        {"local t = {} for w in ('one two three'):gmatch('%a+') do t[#t + 1] = w end return table.concat(t, '|')",
         "one|two|three"},
        {"local s = '' for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do s = s .. k .. v end return s", "a1b2"},
        {"local n = 0 for w in ('abc'):gmatch('') do n = n + 1 end return n", "4"},
        {"local f = string.gfind('ab', '.') return f(), f()", "a,b"},
    };
    check(rows, std::size(rows));
}

TEST(lua_patterns_test, MalformedPatternsGiveLuasMessages) {
    const row rows[] = {
        {"return string.find('a', '%')", "error: test:1: malformed pattern (ends with '%')"},
        {"return string.find('a', '[a')", "error: test:1: malformed pattern (missing ']')"},
        {"return string.match('a', '(a')", "error: test:1: unfinished capture"},
        {"return string.match('a', 'a)')", "error: test:1: invalid pattern capture"},
        {"return string.match('a', '%1')", "error: test:1: invalid capture index"},
        {"return string.gsub('a', 'a', '%2')", "error: test:1: invalid capture index"},
        {"return string.find('a', '%f')", "error: test:1: missing '[' after '%f' in pattern"},
        {"return string.find('a', '%b')", "error: test:1: unbalanced pattern"},
        {"return string.gsub('abc', '%w', {a = {}})", "error: test:1: invalid replacement value (a table)"},
        {"return string.gsub('abc', '%w', true)",
         "error: test:1: bad argument #3 to 'gsub' (string/function/table expected)"},
        {"return string.match(('a'):rep(40), ('()'):rep(33))", "error: test:1: too many captures"},
    };
    check(rows, std::size(rows));
}

// Lua 5.1 recursed once per pattern item and overflowed the C stack; a backtracking pattern
// or a long plain search ran for minutes inside one call.
TEST(lua_patterns_test, DeepPatternsAreRefusedAndLongMatchesStopped) {
    script_fixture::lua_runner lua;
    const row rows[] = {
        {"return string.find(('a'):rep(1e4), ('a?'):rep(1e4))", "error: test:1: pattern too complex"},
        {"return string.match(('a'):rep(300), ('(a?)'):rep(30) .. ('a?'):rep(250))", "error: test:1: pattern too complex"},
        {"return string.find(('a'):rep(2000), ('a*'):rep(10) .. 'b')", "error: script stopped: it ran too long"},
        {"return string.gsub(('a'):rep(3000), '(a*)(a*)(a*)b', 'x')", "error: script stopped: it ran too long"},
        {"local hay, needle = ('a'):rep(20000), ('a'):rep(10000) .. 'b' return hay:find(needle, 1, true)",
         "error: script stopped: it ran too long"},
        {"return (('b'):rep(20000)):find('[' .. ('a'):rep(20000) .. ']')",
         "error: script stopped: it ran too long"},
    };
    for (const row& r : rows) EXPECT_EQ(lua.run(r.text, true), r.expected) << r.text;
    // Stopped calls leave a state that works.
    EXPECT_EQ(lua.run("return string.find('abc', 'b')", true), "2,2");
}

} // namespace
