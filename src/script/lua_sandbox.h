#pragma once
// The libraries a script sees: base, string, table and math of Lua 5.1, with what reaches
// outside the state taken out and what could run long inside C replaced or checked:
// - gone: dofile, loadfile, load, print, gcinfo, newproxy (it would let a script put Lua code
//   in a finalizer, which runs without the budget's hook), string.dump;
// - loadstring refuses binary chunks and charges the text's length;
// - xpcall runs its handler after the failed call has unwound, as ordinary code under the
//   budget (Lua calls it with the hook switched off, so xpcall(loop, loop) never ended); a
//   stopped call passes through it;
// - collectgarbage only counts, and collects off the audio thread at a charge; the program
//   paces the collector itself ("stop", "setpause" and the like do nothing);
// - string.rep refuses counts and results beyond the state's memory; find, match, gmatch and
//   gsub are lua_patterns'; the other string functions and the table functions charge their
//   work (bytes, elements, a sort's comparisons) before they do it, so a call that would run
//   past the budget is refused before it starts.
struct lua_State;

namespace corvath {

// A lua_CFunction for lua_cpcall: opens the sandboxed libraries in a new state.
int open_sandbox(lua_State* L);

} // namespace corvath
