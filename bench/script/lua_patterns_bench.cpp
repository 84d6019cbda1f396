// What the sandbox's checked pattern functions cost against Lua 5.1's own, in the same run:
// one Lua loop of find, match, gsub and gmatch calls over a short line of text, run in a
// sandboxed state (our matcher, charged to the budget) and in a plain state (Debian's
// liblua5.1). ns_per_loop of both; their ratio is the price of the checks.
#include <benchmark/benchmark.h>

#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/lua.h"

namespace {

const char* const loop = R"lua(
local line = "slice 12: start=4410 end=8820 name='Kick 1' gain=-3.5dB"
local n = 0
for i = 1, 100 do
    local a, b = line:find("start=(%d+)")
    local name = line:match("name='([^']*)'")
    local upper = line:gsub("%a+", string.upper)
    for k, v in line:gmatch("(%w+)=(%S+)") do n = n + #k + #v end
    n = n + a + b + #name + #upper
end
return n
)lua";

void run(benchmark::State& state, lua_State* L, corvath::lua* sandbox) {
    if (luaL_loadstring(L, loop) != 0) std::abort();
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        const int status = sandbox != nullptr ? sandbox->protected_call(L, 0, 1, false) : lua_pcall(L, 0, 1, 0);
        if (status != 0) std::abort();
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.counters["ns_per_loop"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void patterns_in_the_sandbox(benchmark::State& state) {
    corvath::lua sandbox;
    corvath::lua::entry hold(sandbox);
    run(state, sandbox.get_state(), &sandbox);
}

void patterns_in_plain_lua(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    run(state, L, nullptr);
    lua_close(L);
}

BENCHMARK(patterns_in_the_sandbox)->Unit(benchmark::kMicrosecond);
BENCHMARK(patterns_in_plain_lua)->Unit(benchmark::kMicrosecond);

} // namespace
