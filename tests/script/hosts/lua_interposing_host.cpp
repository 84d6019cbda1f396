// A program whose process carries another Lua's names (host_lua_names), running a script through
// Oberlune's Lua: the script runs only if the library's calls, its calls to itself included, stay
// inside it. Exits 0 when they do.
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

int host_lua_names_loaded();
}

#include "script/lua_library.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "lua_interposing_host: %s\n", what);
    return 1;
}

int raise_numbered(lua_State* L) { return luaL_error(L, "raised %d", 7); }

} // namespace

int main() {
    if (host_lua_names_loaded() != 1) return fail("the host's names are not loaded");
    if (!corvath::lua_library_ready()) return fail(corvath::lua_library_error());
    // luaL_newstate makes its state through lua_newstate: the host's would give none.
    lua_State* L = luaL_newstate();
    if (L == nullptr) return fail("no state: the library called the host's lua_newstate");
    luaopen_base(L);
    luaopen_string(L);
    lua_settop(L, 0);
    const char* script = "local s = string.format('%d-%s', 5, 'x') return s, select('#', 1, 2, 3)";
    if (luaL_loadstring(L, script) != 0 || lua_pcall(L, 0, 2, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_close(L);
        return fail("the script did not run");
    }
    const bool ran = lua_isstring(L, 1) && std::strcmp(lua_tostring(L, 1), "5-x") == 0 && lua_tointeger(L, 2) == 3;
    lua_settop(L, 0);
    lua_pushcfunction(L, raise_numbered);
    const bool raised = lua_pcall(L, 0, 0, 0) != 0 && std::strstr(lua_tostring(L, -1), "raised 7") != nullptr;
    lua_close(L);
    if (!ran) return fail("the script gave the wrong results");
    if (!raised) return fail("luaL_error lost its message");
    return 0;
}
