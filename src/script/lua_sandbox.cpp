#include "script/lua_sandbox.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/lua.h"
#include "script/lua_patterns.h"

namespace corvath {

namespace {

// Errors leave these functions through lua_error (a longjmp): nothing in their frames may
// have a destructor.

// Bytes a C function handles for one unit of the budget (about one VM instruction's time).
constexpr int64_t bytes_per_unit = 8;

void open_library(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

int64_t length_of(lua_State* L, int index) { return int64_t(lua_objlen(L, index)); }

// A cost's number argument; what is no number is the original's to refuse.
int64_t whole_argument(lua_State* L, int arg, int64_t fallback) {
    return lua_isnoneornil(L, arg) ? fallback : lua::whole_number(lua_tonumber(L, arg));
}

// loadstring without binary chunks; compiling costs about a unit per byte.
int safe_loadstring(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    lua::charge(L, int64_t(length) + 1);
    if (length > 0 && text[0] == '\033') {
        lua_pushnil(L);
        lua_pushstring(L, "binary chunks are refused");
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// xpcall(f, handler): f without arguments; on failure false and the handler's result.
int checked_xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    lua_call_meter& meter = lua::owner_of(L)->get_meter();
    if (status == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        lua_remove(L, 2);
        return lua_gettop(L);
    }
    if (meter.is_stopped()) lua_error(L); // the stop is no error a script handles
    // Lua calls no handler for a memory error either.
    if (status != LUA_ERRMEM) {
        lua_pushvalue(L, 2);
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            if (meter.is_stopped()) lua_error(L);
            lua_pop(L, 1);
            lua_pushliteral(L, "error in error handling");
        }
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

int checked_collectgarbage(lua_State* L) {
    static const char* const options[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul", nullptr};
    const int option = luaL_checkoption(L, 1, "collect", options);
    const bool realtime = lua::is_realtime(L);
    switch (option) {
    case 2: // collect: the audio thread leaves it to the program's steps
        if (!realtime) {
            lua::charge(L, int64_t(lua::owner_of(L)->get_memory().get_live_bytes()) / bytes_per_unit + 1);
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
        lua_pushinteger(L, 0);
        return 1;
    case 3: // count
        lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
        return 1;
    case 4: { // step
        if (realtime) {
            lua_pushboolean(L, 0);
            return 1;
        }
        const int kilobytes = int(std::clamp<int64_t>(lua::whole_number(luaL_optnumber(L, 2, 0)), 0, 1024));
        lua::charge(L, (int64_t(kilobytes) + 1) * 1024 / bytes_per_unit);
        lua_pushboolean(L, lua_gc(L, LUA_GCSTEP, kilobytes));
        return 1;
    }
    default: // the program paces the collector
        lua_pushinteger(L, 0);
        return 1;
    }
}

int checked_rep(lua_State* L) {
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const double count = std::trunc(luaL_checknumber(L, 2));
    const auto cap = double(lua::owner_of(L)->get_memory().get_cap());
    if (count > cap) return luaL_error(L, "string.rep: repeat count too large");
    if (!(count > 0.0) || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (double(length) * count > cap) return luaL_error(L, "string.rep: the result would not fit in the script's memory");
    const auto total = std::size_t(double(length) * count);
    lua::charge(L, int64_t(total) / bytes_per_unit + 1);
    // Built by doubling what is there: a few copies, not one call per repetition.
    auto* out = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(out, s, length);
    for (std::size_t done = length; done < total;) {
        const std::size_t more = std::min(done, total - done);
        std::memcpy(out + done, out, more);
        done += more;
    }
    lua_pushlstring(L, out, total);
    return 1;
}

// ---- charged originals --------------------------------------------------------------------------
// A closure around a library function: upvalue 1 is the original, upvalue 2 the kind of cost.
// The original runs in the closure's own frame, so its messages name the function as called.

enum cost_kind : int {
    cost_bytes,    // the bytes of the string arguments
    cost_sort,     // n log n comparisons of the table at 1
    cost_insert,   // the elements table.insert(t, pos, v) moves up
    cost_remove,   // the elements table.remove(t, pos) moves down
    cost_elements, // the elements of the table at 1
};

int64_t cost_of(lua_State* L, int kind) {
    const int top = lua_gettop(L);
    switch (kind) {
    case cost_bytes: {
        int64_t bytes = 0;
        for (int i = 1; i <= top; ++i)
            if (lua_type(L, i) == LUA_TSTRING) bytes += length_of(L, i);
        return bytes / bytes_per_unit;
    }
    case cost_sort: {
        if (lua_type(L, 1) != LUA_TTABLE) return 0;
        const int64_t n = length_of(L, 1);
        return n * int64_t(std::bit_width(uint64_t(n)) + 1);
    }
    case cost_insert:
    case cost_remove: {
        if (lua_type(L, 1) != LUA_TTABLE) return 0;
        const int64_t n = length_of(L, 1);
        if (kind == cost_insert && top < 3) return 0; // an append
        return std::max<int64_t>(0, n - whole_argument(L, 2, n) + 1);
    }
    default: return lua_type(L, 1) == LUA_TTABLE ? length_of(L, 1) : 0;
    }
}

int charged(lua_State* L) {
    lua::charge(L, cost_of(L, int(lua_tointeger(L, lua_upvalueindex(2)))) + 1);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Replaces table[name] (a C function) with its charged closure.
void charge_field(lua_State* L, int table, const char* name, cost_kind kind) {
    lua_getfield(L, table, name);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, charged, 2);
    lua_setfield(L, table, name);
}

void set_function(lua_State* L, int table, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f);
    lua_setfield(L, table, name);
}

} // namespace

int open_sandbox(lua_State* L) {
    open_library(L, luaopen_base, "");
    open_library(L, luaopen_string, LUA_STRLIBNAME);
    open_library(L, luaopen_table, LUA_TABLIBNAME);
    open_library(L, luaopen_math, LUA_MATHLIBNAME);
    lua_settop(L, 0);

    for (const char* name : {"dofile", "loadfile", "load", "print", "gcinfo", "newproxy"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = lua_gettop(L);
    set_function(L, globals, "loadstring", safe_loadstring);
    set_function(L, globals, "xpcall", checked_xpcall);
    set_function(L, globals, "collectgarbage", checked_collectgarbage);

    // The string table is also the strings' metatable's __index, so s:rep() is checked too.
    lua_getglobal(L, LUA_STRLIBNAME);
    const int strings = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, strings, "dump");
    set_function(L, strings, "rep", checked_rep);
    set_function(L, strings, "find", lua_patterns::find);
    set_function(L, strings, "match", lua_patterns::match);
    set_function(L, strings, "gmatch", lua_patterns::gmatch);
    set_function(L, strings, "gsub", lua_patterns::gsub);
    lua_getfield(L, strings, "gfind");
    const bool has_gfind = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (has_gfind) set_function(L, strings, "gfind", lua_patterns::gmatch);
    for (const char* name : {"byte", "char", "format", "len", "lower", "reverse", "sub", "upper"})
        charge_field(L, strings, name, cost_bytes);

    lua_getglobal(L, LUA_TABLIBNAME);
    const int tables = lua_gettop(L);
    charge_field(L, tables, "sort", cost_sort);
    charge_field(L, tables, "insert", cost_insert);
    charge_field(L, tables, "remove", cost_remove);
    for (const char* name : {"concat", "maxn", "foreach", "foreachi"}) charge_field(L, tables, name, cost_elements);
    lua_settop(L, 0);
    return 0;
}

} // namespace corvath
