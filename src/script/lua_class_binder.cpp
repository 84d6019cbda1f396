#include "script/lua_class_binder.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace corvath {

namespace {

using description = lua_class_binder::class_description;

const description& upvalue_description(lua_State* L, int n) {
    return *static_cast<const description*>(lua_touserdata(L, lua_upvalueindex(n)));
}

int method_thunk(lua_State* L) {
    const auto& entry = *static_cast<const lua_class_binder::method*>(lua_touserdata(L, lua_upvalueindex(1)));
    void* self = lua_class_binder::check(L, 1, upvalue_description(L, 2).name);
    lua_remove(L, 1);
    return entry.function(self, L);
}

const lua_class_binder::property* find_property(const description& c, lua_State* L, int key_index) {
    if (c.properties == nullptr || lua_type(L, key_index) != LUA_TSTRING) return nullptr;
    const char* key = lua_tostring(L, key_index);
    for (const auto* p = c.properties; p->name != nullptr; ++p)
        if (std::strcmp(p->name, key) == 0) return p;
    return nullptr;
}

// obj, key: a property's value, else the method table's field (upvalue 2).
int index_thunk(lua_State* L) {
    const description& c = upvalue_description(L, 1);
    if (const auto* p = find_property(c, L, 2)) {
        void* self = lua_class_binder::check(L, 1, c.name);
        lua_settop(L, 0);
        p->get(self, L);
        return 1;
    }
    lua_settop(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    return 1;
}

// obj, key, value.
int newindex_thunk(lua_State* L) {
    const description& c = upvalue_description(L, 1);
    const auto* p = find_property(c, L, 2);
    if (p == nullptr || p->set == nullptr)
        return luaL_error(L, "%s has no property '%s' to assign", c.name, lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
    void* self = lua_class_binder::check(L, 1, c.name);
    lua_settop(L, 3);
    lua_remove(L, 1);
    lua_remove(L, 1);
    p->set(self, L);
    return 0;
}

int tostring_thunk(lua_State* L) {
    const description& c = upvalue_description(L, 1);
    void* self = lua_class_binder::check(L, 1, c.name);
    lua_pushfstring(L, "%p", self);
    lua_pushfstring(L, "%s (%s)", c.name, lua_tostring(L, -1));
    return 1;
}

// Releases the program object once; a resurrected object finds its slot empty.
int gc_thunk(lua_State* L) {
    const description& c = upvalue_description(L, 1);
    if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
    auto* slot = static_cast<void**>(lua_touserdata(L, 1));
    if (void* object = *slot) {
        *slot = nullptr;
        c.release(object);
    }
    return 0;
}

// N.new(args): the constructor sees the class table first, as for N(args).
int new_thunk(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1)); // the method table
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2)); // the constructor closure
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

} // namespace

void lua_class_binder::register_class(lua_State* L, const class_description& c, int namespace_index,
                                      void* constructor_upvalue) {
    if (namespace_index < 0 && namespace_index > LUA_REGISTRYINDEX) namespace_index = lua_gettop(L) + namespace_index + 1;
    lua_newtable(L);
    const int methods = lua_gettop(L);
    luaL_newmetatable(L, c.name);
    const int meta = lua_gettop(L);
    void* desc = const_cast<class_description*>(&c);

    lua_pushvalue(L, methods);
    if (namespace_index == 0)
        lua_setglobal(L, c.name);
    else
        lua_setfield(L, namespace_index, c.name);

    lua_pushvalue(L, methods);
    lua_setfield(L, meta, "__metatable");
    if (c.properties == nullptr) {
        lua_pushvalue(L, methods);
    } else {
        lua_pushlightuserdata(L, desc);
        lua_pushvalue(L, methods);
        lua_pushcclosure(L, index_thunk, 2);
    }
    lua_setfield(L, meta, "__index");
    lua_pushlightuserdata(L, desc);
    lua_pushcclosure(L, newindex_thunk, 1);
    lua_setfield(L, meta, "__newindex");
    lua_pushlightuserdata(L, desc);
    lua_pushcclosure(L, tostring_thunk, 1);
    lua_setfield(L, meta, "__tostring");
    lua_pushlightuserdata(L, desc);
    lua_pushcclosure(L, gc_thunk, 1);
    lua_setfield(L, meta, "__gc");

    lua_newtable(L);
    const int call_meta = lua_gettop(L);
    lua_pushlightuserdata(L, constructor_upvalue);
    lua_pushcclosure(L, c.construct, 1);
    const int construct = lua_gettop(L);
    lua_pushvalue(L, construct);
    lua_setfield(L, call_meta, "__call");
    lua_pushvalue(L, methods);
    lua_pushvalue(L, construct);
    lua_pushcclosure(L, new_thunk, 2);
    lua_setfield(L, methods, "new");
    lua_settop(L, call_meta);
    lua_setmetatable(L, methods);

    if (c.methods != nullptr) {
        for (const method* m = c.methods; m->name != nullptr; ++m) {
            lua_pushlightuserdata(L, const_cast<method*>(m));
            lua_pushlightuserdata(L, desc);
            lua_pushcclosure(L, method_thunk, 2);
            lua_setfield(L, methods, m->name);
        }
    }
    lua_settop(L, methods - 1);
}

void lua_class_binder::push(lua_State* L, const char* class_name, void* p) {
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    auto* slot = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *slot = p;
    luaL_getmetatable(L, class_name);
    lua_setmetatable(L, -2);
}

void* lua_class_binder::test(lua_State* L, int index, const char* class_name) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, class_name);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? *static_cast<void**>(lua_touserdata(L, index)) : nullptr;
}

void* lua_class_binder::check(lua_State* L, int index, const char* class_name) {
    void* p = test(L, index, class_name);
    if (p == nullptr) luaL_typerror(L, index, class_name);
    return p;
}

} // namespace corvath
