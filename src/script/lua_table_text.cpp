#include "script/lua_table_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/lua.h"
#include "script/protected_call.h"

namespace corvath::table_text {

namespace table_text_detail {

// Numbers as Lua writes them, and the three that have no literal as constant expressions.
void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "0/0";
    } else if (std::isinf(v)) {
        out += v > 0 ? "1/0" : "-1/0";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", v);
        out += text;
    }
}

void append_quoted(std::string& out, const char* s, std::size_t n) {
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\000"; break;
        default: out += s[i];
        }
    }
    out += '"';
}

bool append_table(lua_State* L, std::string& out, std::vector<const void*>& path, int depth_limit) {
    if (int(path.size()) >= depth_limit) return false;
    const void* self = lua_topointer(L, -1);
    for (const void* p : path)
        if (p == self) return false;
    path.push_back(self);
    if (!lua_checkstack(L, 4)) return false;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        const int key_type = lua_type(L, -2);
        if (key_type == LUA_TNUMBER || key_type == LUA_TSTRING) {
            out += '[';
            if (key_type == LUA_TNUMBER) {
                append_number(out, lua_tonumber(L, -2));
            } else {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -2, &n); // a string key: no conversion
                append_quoted(out, s, n);
            }
            out += "] = ";
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: out += lua_toboolean(L, -1) ? "true, " : "false, "; break;
            case LUA_TNUMBER:
                append_number(out, lua_tonumber(L, -1));
                out += ", ";
                break;
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                append_quoted(out, s, n);
                out += ", ";
                break;
            }
            case LUA_TTABLE:
                out += '{';
                if (!append_table(L, out, path, depth_limit)) return false;
                out += "}, ";
                break;
            default: out += "nil, ";
            }
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

} // namespace table_text_detail

using namespace table_text_detail;

bool append_entries(lua_State* L, std::string& out, int depth_limit) {
    std::vector<const void*> path;
    path.reserve(std::size_t(depth_limit > 0 ? depth_limit : 0));
    return append_table(L, out, path, depth_limit);
}

std::optional<std::string> save_global(lua& owner, const char* name, bool* refused) {
    lua_State* L = owner.get_state();
    // Made outside the piece: a Lua error leaves it without running C++ destructors.
    std::string out;
    std::vector<const void*> path;
    bool cycle = false;
    bool failed = false;
    const int status = run_protected(owner, L, false, [&](lua_State* S) {
        try {
            out.reserve(4096);
            path.reserve(max_depth);
            out += name;
            out += " = {";
        } catch (...) {
            failed = true;
        }
        if (failed) return luaL_error(S, "not enough memory");
        lua_getglobal(S, name);
        try {
            if (lua_istable(S, -1) && !append_table(S, out, path, max_depth)) cycle = true;
            out += "}";
        } catch (...) {
            failed = true;
        }
        if (failed) return luaL_error(S, "not enough memory");
        return 0;
    });
    lua_settop(L, 0);
    if (refused != nullptr) *refused = cycle;
    if (status != 0 || cycle) return std::nullopt;
    return out;
}

bool restore_global(lua_State* L, std::string_view text, const char* name, std::string* error) {
    const int top = lua_gettop(L);
    bool ran = false;
    if (lua::load_text(L, text, name) == 0) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_insert(L, -3); // env, function, env
        lua_setfenv(L, -2);
        if (lua_pcall(L, 0, 0, 0) == 0) {
            ran = true;
            lua_getfield(L, -1, name);
            if (lua_istable(L, -1)) lua_setglobal(L, name);
        }
    }
    if (!ran && error != nullptr) {
        try {
            *error = lua::error_text(L);
        } catch (...) {
        }
    }
    lua_settop(L, top);
    return ran;
}

} // namespace corvath::table_text
