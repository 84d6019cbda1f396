#pragma once
// Runs a piece of our own glue inside lua_cpcall, so that an error raised by any Lua API call
// in it (running out of the state's capped memory included) comes back as a status instead of
// reaching the panic function. The piece may call script functions unprotected: their errors
// end the whole piece. It runs under the call budget of its thread kind; a call nested in a
// running one keeps the budget that is left.
//
// No C++ exception may cross the Lua frames: pieces catch their own.
// The error value of a failed piece is left on the stack.
extern "C" {
#include <lua.h>
}

#include "script/lua.h"

namespace corvath {

template <class F>
int run_protected(lua& owner, lua_State* L, bool on_audio_thread, F&& piece) {
    using piece_type = std::remove_reference_t<F>;
    owner.get_memory().budget = on_audio_thread ? lua::audio_budget : lua::main_budget;
    lua_sethook(L, lua::count_hook_function(), LUA_MASKCOUNT, lua::hook_period);
    const int status = lua_cpcall(
        L,
        +[](lua_State* S) -> int {
            auto& p = *static_cast<piece_type*>(lua_touserdata(S, 1));
            lua_pop(S, 1);
            return p(S);
        },
        &piece);
    // Lua 5.1 has no emergency collection: after a failure (running out of memory, say) a full
    // collection gives back what the failed call left, where that may take its time.
    if (status != 0 && !on_audio_thread) lua::collect(L);
    return status;
}

} // namespace corvath

namespace dsp::sampler {
using corvath::run_protected;
} // namespace dsp::sampler
