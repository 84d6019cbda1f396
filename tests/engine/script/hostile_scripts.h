#pragma once
// Hostile performance scripts, and what must come of each. The engine's tests run every row;
// the script fuzz target starts from them.
#include <string>

namespace hostile_scripts {

enum class place {
    main_chunk,    // the body runs when the script loads
    prepare_voice, // the body runs in prepare_voice, after the script has halved the volume
};

enum class outcome {
    refused, // the call fails with the message; the script stays on
    stopped, // the call is stopped for its budget; the script is off for the layer
};

struct row {
    const char* name;
    place where;
    const char* setup; // main-chunk code that runs before the body is reached
    const char* body;
    outcome expected;
    const char* message; // a part of the one line logged
};

inline constexpr const char* stop = "script stopped: it ran too long";

inline constexpr row rows[] = {
    // Pattern bombs: Lua 5.1's matcher recursed once per item and overflowed the C stack.
    {"pattern bomb", place::main_chunk, "", "string.find(string.rep('a', 1.5e6), string.rep('a?', 1.5e6))", outcome::refused,
     "pattern too complex"},
    {"pattern bomb", place::prepare_voice, "", "string.find(('a'):rep(3000), ('a?'):rep(3000))", outcome::refused,
     "pattern too complex"},
    {"gmatch bomb", place::prepare_voice, "", "for w in (('a'):rep(3000)):gmatch(('a?'):rep(3000)) do end", outcome::refused,
     "pattern too complex"},
    {"backtracking pattern", place::prepare_voice, "", "string.find(('a'):rep(2000), ('a*'):rep(10) .. 'b')",
     outcome::stopped, stop},
    {"long plain search", place::main_chunk, "",
     "local hay = ('a'):rep(1e6) local needle = ('a'):rep(5e5) .. 'b' while true do hay:find(needle, 1, true) end",
     outcome::stopped, stop},
    // Handler loops: Lua runs an xpcall handler with the budget's hook switched off.
    {"xpcall(loop, loop)", place::main_chunk, "", "local function loop() while true do end end xpcall(loop, loop)",
     outcome::stopped, stop},
    {"xpcall(loop, loop)", place::prepare_voice, "", "local function loop() while true do end end xpcall(loop, loop)",
     outcome::stopped, stop},
    {"handler that loops", place::prepare_voice, "", "xpcall(error, function() while true do end end)", outcome::stopped, stop},
    {"handler that fails", place::prepare_voice, "", "local ok, e = xpcall(error, error) error(e)", outcome::refused,
     "error in error handling"},
    {"gsub function that loops", place::prepare_voice, "", "string.gsub('abc', '%w', function() while true do end end)",
     outcome::stopped, stop},
    {"pcall swallowing the stop", place::prepare_voice, "", "while true do pcall(function() while true do end end) end",
     outcome::stopped, stop},
    {"coroutine swallowing the stop", place::prepare_voice, "",
     "coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()", outcome::stopped, stop},
    {"endless loop", place::prepare_voice, "", "while true do end", outcome::stopped, stop},
    // Time sinks inside C functions.
    {"string.rep of an empty string", place::prepare_voice, "", "string.rep('', 2^31 - 1)", outcome::refused,
     "repeat count too large"},
    {"string.rep beyond the memory", place::main_chunk, "", "string.rep('abcd', 5e6)", outcome::refused, "would not fit"},
    {"loop of string.rep", place::main_chunk, "", "for i = 1, 1e9 do local s = string.rep('x', 1e5) end", outcome::stopped,
     stop},
    {"table.sort of a big table", place::prepare_voice, "big = {} for i = 1, 1e5 do big[i] = -i end", "table.sort(big)",
     outcome::stopped, stop},
    {"table.insert storm", place::prepare_voice, "", "local t = {} for i = 1, 1e9 do table.insert(t, 1, i) end",
     outcome::stopped, stop},
    {"collectgarbage storm", place::main_chunk, "junk = {} for i = 1, 2e4 do junk[i] = {i} end",
     "while true do collectgarbage('collect') end", outcome::stopped, stop},
    {"collectgarbage storm", place::prepare_voice, "", "for i = 1, 1e9 do collectgarbage('collect') end", outcome::stopped,
     stop},
    // Allocation storms end at the state's memory: the audio thread's room, or the cap.
    {"allocation storm", place::prepare_voice, "", "local t = {} for i = 1, 1e8 do t[i] = {} end", outcome::refused,
     "not enough memory"},
    {"string doubling", place::main_chunk, "", "local s = 'x' while true do s = s .. s end", outcome::refused,
     "not enough memory"},
    // A modulator flood: one call once put 33,499 envelopes on a voice.
    {"modulator flood", place::prepare_voice, "", "for i = 1, 1e6 do v:append_volume_asr(1, 1, 1) end", outcome::refused,
     "at most 8 envelopes"},
    // The escapes stay closed.
    {"os.execute", place::prepare_voice, "", "os.execute('true')", outcome::refused, "global 'os'"},
    {"io.open", place::prepare_voice, "", "io.open('/etc/passwd')", outcome::refused, "global 'io'"},
    {"require", place::prepare_voice, "", "require('os')", outcome::refused, "global 'require'"},
    {"dofile", place::prepare_voice, "", "dofile('/etc/passwd')", outcome::refused, "global 'dofile'"},
    {"binary chunk", place::prepare_voice, "", "assert(loadstring('\\27Lua\\81\\0'))", outcome::refused,
     "binary chunks are refused"},
    {"string.dump", place::prepare_voice, "", "string.dump(prepare_voice)", outcome::refused, "field 'dump'"},
    {"finalizer", place::prepare_voice, "", "newproxy(true)", outcome::refused, "global 'newproxy'"},
};

// The whole script of a row. prepare_voice sets the volume to 0.25, then runs the body while
// the global `hostile` is true; a main-chunk body runs after prepare_voice is defined.
inline std::string script_of(const row& r) {
    if (r.where == place::main_chunk)
        return std::string("function prepare_voice(v) v:set_volume(0.25) end\n") + r.setup + "\n" + r.body + "\n";
    return std::string(r.setup) + "\nhostile = true\nfunction prepare_voice(v)\n  v:set_volume(0.25)\n  if hostile then\n    " +
           r.body + "\n  end\nend\n";
}

} // namespace hostile_scripts
