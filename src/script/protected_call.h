#pragma once
// Runs a piece of our own glue inside lua_cpcall, so that an error raised by any Lua API call
// in it (running out of the state's capped memory included) comes back as a status instead of
// reaching the panic function. The piece may call script functions unprotected: their errors
// end the whole piece. It runs under a fresh budget of its thread kind; a piece stopped for its
// budget fails, even when the script caught the stop, with lua::stop_message as its error.
//
// No C++ exception may cross the Lua frames: pieces catch their own.
// The error value of a failed piece is left on the stack.
extern "C" {
#include <lua.h>
}

#include <type_traits>

#include "script/lua.h"

namespace corvath {

template <class F>
int run_protected(lua& owner, lua_State* L, bool on_audio_thread, F&& piece) {
    using piece_type = std::remove_reference_t<F>;
    owner.start_call(L, on_audio_thread);
    int status = lua_cpcall(
        L,
        +[](lua_State* S) -> int {
            auto& p = *static_cast<piece_type*>(lua_touserdata(S, 1));
            lua_pop(S, 1);
            return p(S);
        },
        &piece);
    owner.finish_call();
    if (owner.get_meter().is_stopped()) {
        // Whatever the piece ended with, it was stopped.
        if (status != 0) lua_pop(L, 1);
        lua_pushstring(L, lua::stop_message);
        status = LUA_ERRRUN;
    }
    // Lua 5.1 has no emergency collection: after a failure (running out of memory, say) a full
    // collection gives back what the failed call left, where that may take its time.
    if (status != 0 && !on_audio_thread) lua::collect(L);
    return status;
}

} // namespace corvath

namespace dsp::sampler {
using corvath::run_protected;
} // namespace dsp::sampler
