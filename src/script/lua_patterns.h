#pragma once
// string.find, string.match, string.gmatch and string.gsub for the sandbox: the pattern
// language of Lua 5.1, with the same results and messages, matched by our own matcher so that
// - nesting is limited: a pattern that would recurse deeper than max_depth items (Lua 5.1's
//   matcher has no limit and overflows the C stack on "a?a?a?..." of a million items) fails
//   with "pattern too complex";
// - every step is charged to the running call's budget: a backtracking pattern, a long plain
//   search or a long character class is stopped like a script loop, inside the call.
struct lua_State;

namespace corvath::lua_patterns {

// Nested items a match may hold open at once (Lua 5.2 and later stop at the same depth).
inline constexpr int max_depth = 200;

int find(lua_State* L);
int match(lua_State* L);
int gmatch(lua_State* L);
int gsub(lua_State* L);

} // namespace corvath::lua_patterns
