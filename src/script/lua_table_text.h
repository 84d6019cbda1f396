#pragma once
// The text form in which scripts' persistent tables are saved (a performance script's
// dsp_state, a custom panel's ui_state) and the restore of that text. The saved form is Lua:
// "name = {[key] = value, ...}" with string and number keys and boolean, number, string and
// table values (anything else is written as nil); numbers as "%.14g", NaN and the infinities
// as constant expressions. The texts come back from files, so a restore runs the text in an
// empty environment: it sees no library and no global of the script, and only the table it
// leaves under the name is taken over.
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace corvath {

class lua;

namespace table_text {

// Deepest nesting written; a deeper table is refused as a cycle is.
inline constexpr int max_depth = 64;

// Appends the entries of the table on top of L's stack. False for a table that holds itself
// or nests deeper than max_depth (out then holds a part). May raise a Lua error (memory) and
// throw std::bad_alloc: call it inside a protected piece and catch.
bool append_entries(lua_State* L, std::string& out, int depth_limit = max_depth);

// "name = {...}" of the global table (a global that is no table writes "name = {}"), made in a
// protected piece of owner under the main budget. The caller holds the state. Nothing for a
// refused table or a failed piece; refused tells which it was.
std::optional<std::string> save_global(lua& owner, const char* name, bool* refused = nullptr);

// Inside a running call (its budget goes on): loads text, runs it with a new empty table as
// its environment and, when it leaves a table under name there, makes that the global name.
// Binary chunks are refused. The stack is as it was; false when the text did not run, with
// its message in error when one is given.
bool restore_global(lua_State* L, std::string_view text, const char* name, std::string* error = nullptr);

} // namespace table_text
} // namespace corvath
