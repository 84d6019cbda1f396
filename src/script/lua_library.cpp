// Lua 5.1 is opened at run time, in a lookup scope of its own.
//
// Hosts may carry another Lua under the same C names (Ardour exports Lua 5.3's), and Debian's
// liblua5.1 reaches even its own functions through the process's names: linked the usual way,
// its luaL_newstate would call the host's lua_newstate and the host would crash. So Oberlune is
// not linked against it. The first state opens liblua5.1.so.0 with RTLD_DEEPBIND, which makes the
// library find its own functions before the process's, and every Lua function our code calls is
// a forwarder below into that copy. The forwarders never leave Oberlune.so (its version script
// keeps them local), so the host never sees them either.
#include "script/lua_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define OBERLUNE_LUA_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OBERLUNE_LUA_UNDER_SANITIZER 1
#endif

namespace corvath {

namespace {

constexpr const char* lua_library_file = "liblua5.1.so.0";

struct lua_entries {
#define OBERLUNE_LUA_FUNCTION(result, name, parameters, arguments) result(*name) parameters = nullptr;
#define OBERLUNE_LUA_NEW_STATE_FUNCTION OBERLUNE_LUA_FUNCTION
#include "script/lua_functions.inc"
#undef OBERLUNE_LUA_NEW_STATE_FUNCTION
#undef OBERLUNE_LUA_FUNCTION
};

lua_entries entries;
std::once_flag load_once;
bool loaded = false;
char load_error[512] = "";

void load_library() noexcept {
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifndef OBERLUNE_LUA_UNDER_SANITIZER
    // The sanitizers' runtimes refuse RTLD_DEEPBIND; their builds never run inside a host.
    flags |= RTLD_DEEPBIND;
#endif
    void* handle = dlopen(lua_library_file, flags);
    if (handle == nullptr) {
        const char* reason = dlerror();
        std::snprintf(load_error, sizeof load_error, "cannot open %s: %s", lua_library_file,
                      reason != nullptr ? reason : "unknown reason");
        return;
    }
    lua_entries found;
    // Asked of the handle, dlsym finds the library's own definitions first.
#define OBERLUNE_LUA_FUNCTION(result, name, parameters, arguments)                                                    \
    found.name = reinterpret_cast<result(*) parameters>(dlsym(handle, #name));                                        \
    if (found.name == nullptr) {                                                                                      \
        std::snprintf(load_error, sizeof load_error, "%s lacks %s", lua_library_file, #name);                          \
        dlclose(handle);                                                                                              \
        return;                                                                                                       \
    }
#define OBERLUNE_LUA_NEW_STATE_FUNCTION OBERLUNE_LUA_FUNCTION
#include "script/lua_functions.inc"
#undef OBERLUNE_LUA_NEW_STATE_FUNCTION
#undef OBERLUNE_LUA_FUNCTION
    // Kept open for the process's life: states may outlive any one owner.
    entries = found;
    loaded = true;
}

} // namespace

bool lua_library_ready() noexcept {
    std::call_once(load_once, load_library);
    return loaded;
}

const char* lua_library_error() noexcept {
    lua_library_ready();
    return load_error;
}

} // namespace corvath

using corvath::entries;

extern "C" {

// Only a new state can come before the library is open; every other call holds a state.
lua_State* lua_newstate(lua_Alloc f, void* ud) {
    return corvath::lua_library_ready() ? entries.lua_newstate(f, ud) : nullptr;
}

lua_State* luaL_newstate(void) { return corvath::lua_library_ready() ? entries.luaL_newstate() : nullptr; }

#define OBERLUNE_LUA_FUNCTION(result, name, parameters, arguments)                                                    \
    result name parameters { return entries.name arguments; }
#define OBERLUNE_LUA_NEW_STATE_FUNCTION(result, name, parameters, arguments)
#include "script/lua_functions.inc"
#undef OBERLUNE_LUA_NEW_STATE_FUNCTION
#undef OBERLUNE_LUA_FUNCTION

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
    va_list arguments;
    va_start(arguments, fmt);
    const char* text = entries.lua_pushvfstring(L, fmt, arguments);
    va_end(arguments);
    return text;
}

// As the library's own: the position, the message, then the error.
int luaL_error(lua_State* L, const char* fmt, ...) {
    va_list arguments;
    va_start(arguments, fmt);
    entries.luaL_where(L, 1);
    entries.lua_pushvfstring(L, fmt, arguments);
    va_end(arguments);
    entries.lua_concat(L, 2);
    return entries.lua_error(L);
}

} // extern "C"
