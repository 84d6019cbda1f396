#pragma once
// Our binding of program objects to Lua classes: exactly what the scripts bind, nothing more.
//
// A class is a method table stored under its name (in the globals or in a namespace table),
// with "new" and "__call" on its own metatable as the constructor, so a script writes N(args)
// or N.new(args). Objects are full userdata of one pointer with the class metatable, which
// hides itself behind the method table ("__metatable"), prints as "N (address)" and releases
// the program object once in "__gc". Methods check their self (argument 1) against the class
// and take it off the stack, so their own arguments start at index 1. Properties are read and
// assigned as fields through "__index" / "__newindex".
#include <cstdint>

struct lua_State;

namespace corvath {

class lua_class_binder {
public:
    using method_function = int (*)(void* self, lua_State* L);
    using property_get = void (*)(void* self, lua_State* L);  // pushes one value
    using property_set = void (*)(void* self, lua_State* L);  // the value is at index 1
    using constructor = int (*)(lua_State* L);                // class table at 1; pushes the object
    using release_function = void (*)(void* object) noexcept;

    struct method {
        const char* name;
        method_function function;
    };
    struct property {
        const char* name;
        property_get get;
        property_set set; // null: read-only
    };
    struct class_description {
        const char* name;
        const method* methods;       // ended by a null name; may be null
        const property* properties;  // ended by a null name; may be null
        constructor construct;
        release_function release;
    };

    // Registers the class in the globals, or in the table at namespace_index when it is not 0.
    // The description and its tables must outlive the state. An upvalue for the constructor
    // (a light userdata the script cannot reach) may be given.
    static void register_class(lua_State* L, const class_description& c, int namespace_index = 0,
                               void* constructor_upvalue = nullptr);

    // A new object of the class holding p (the caller has taken whatever reference the class
    // releases in "__gc"). Pushes nil for a null p.
    static void push(lua_State* L, const char* class_name, void* p);
    // The object at index when it is of the class; otherwise null.
    static void* test(lua_State* L, int index, const char* class_name);
    // As test, but raises Lua's argument error naming the class.
    static void* check(lua_State* L, int index, const char* class_name);
};

} // namespace corvath
