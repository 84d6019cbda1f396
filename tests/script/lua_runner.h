#pragma once
// Runs Lua text in a sandboxed state of its own, as the audio thread or another thread does,
// and gives back what it returned as text.
#include <string>

extern "C" {
#include <lua.h>
}

#include "script/lua.h"

namespace script_fixture {

class lua_runner {
public:
    // The values the text returns joined by "," (nil, true and false by name), or "error: "
    // and the message.
    std::string run(const std::string& text, bool on_audio_thread = false) {
        if (on_audio_thread) {
            corvath::lua::audio_entry hold(state);
            return run_held(text, true);
        }
        corvath::lua::entry hold(state);
        return run_held(text, false);
    }

    corvath::lua state;

private:
    std::string run_held(const std::string& text, bool on_audio_thread) {
        lua_State* L = state.get_state();
        std::string out;
        if (corvath::lua::load_text(L, text, "test") != 0 || state.protected_call(L, 0, LUA_MULTRET, on_audio_thread) != 0) {
            out = "error: " + corvath::lua::error_text(L);
        } else {
            for (int i = 1; i <= lua_gettop(L); ++i) {
                if (i > 1) out += ",";
                switch (lua_type(L, i)) {
                case LUA_TNIL: out += "nil"; break;
                case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "true" : "false"; break;
                case LUA_TNUMBER:
                case LUA_TSTRING: out += lua_tostring(L, i); break;
                default: out += lua_typename(L, lua_type(L, i));
                }
            }
        }
        lua_settop(L, 0);
        return out;
    }
};

} // namespace script_fixture
