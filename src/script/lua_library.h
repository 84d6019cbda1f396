#pragma once
// Lua 5.1, opened at run time in a lookup scope of its own (lua_library.cpp says why).

namespace corvath {

// Opens the library the first time it is asked (from any thread); true when Lua can run.
bool lua_library_ready() noexcept;
// Why the library could not be opened; empty when it is open.
const char* lua_library_error() noexcept;

} // namespace corvath
