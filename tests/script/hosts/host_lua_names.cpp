// A library that carries Lua's C names with meanings of its own, as a host with another Lua
// built in does (loaded with the host program, so its names are the process's).
#include <cstdlib>

struct lua_State;

extern "C" {

int host_lua_names_loaded() { return 1; }

lua_State* lua_newstate(void*, void*) { return nullptr; }
int lua_gettop(lua_State*) { return -1000; }
void lua_settop(lua_State*, int) { std::abort(); }
void lua_pushvalue(lua_State*, int) { std::abort(); }
int lua_load(lua_State*, void*, void*, const char*) { return 99; }
void lua_concat(lua_State*, int) { std::abort(); }
const char* lua_tolstring(lua_State*, int, unsigned long*) { std::abort(); }

} // extern "C"
