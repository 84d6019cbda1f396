#pragma once
// Effect modules from their 'dfxm' chunks, by type id. The caller of a chain load passes one
// load context; each type's factory takes the items it needs from it:
//
//   2 lofi, 36 pleatra, 46 cabinet, 47 mic, 50 bass preamp   engine, flag byte, load argument, loading context
//   49 pleatra pro        engine, flag byte, load argument, the constant 1, host time, loading context
//   44 calibration        engine, loading context
//   45 metronome          engine, host time, loading context
//   55 hd-drp             engine, engine member, flag byte, load argument
//   57 vst fx             hosted-plug-in master, plug-in library pool, plug-in GUI host
//   16 17 18 20 21 23 24 25 26 29 40 42 48 66..72   host time (tempo for synchronised times)
//   all others            nothing
//
// A type whose module is not built here, and a type id that no type has, load as a
// placeholder that keeps the chunk as it is.
#include <cstdint>
#include <memory>

#include "base/chunks/chunk.h"

class media_synchronization;

namespace quendel::filez {
class audio_pools;
class audio_load_context;
} // namespace quendel::filez

namespace vst {
class vst_master;
class vst_library_pool;
} // namespace vst

namespace dsp::sampler {

class dsp_fx_module;
class obl_gui_vst_fx_gui;

struct fx_load_context {
    quendel::filez::audio_pools* engine = nullptr;            // the engine's audio pools
    void* engine_member = nullptr;                            // the engine member hd-drp reads impulse sets through
    uint8_t flag = 0;                                         // the caller's load flag byte
    void* load_argument = nullptr;                            // the caller's load target, optional
    quendel::filez::audio_load_context* loading = nullptr;    // the loading context
    media_synchronization* host_time = nullptr;               // the instance's musical clock
    vst::vst_master* plugin_master = nullptr;                 // hosted plug-ins of this instance
    vst::vst_library_pool* plugin_library_pool = nullptr;     // the process-wide plug-in libraries
    obl_gui_vst_fx_gui* plugin_gui_host = nullptr;            // the host of hosted plug-in editors
};

using fx_factory = std::unique_ptr<dsp_fx_module> (*)(const chunks::chunk& chunk, const fx_load_context& context);

// The factory of a type built here, or null. Its table is in engine/tools/fx_type_table.cpp, above the
// effect families and the hosted-plug-in slot, so that the framework never includes them.
fx_factory find_fx_factory(int32_t type_id) noexcept;

// The module a 'dfxm' chunk describes: through its type's factory, or as a placeholder. Null
// when the chunk is refused (not whole, or of a newer state version than its type reads).
std::unique_ptr<dsp_fx_module> create_fx_module(const chunks::chunk& chunk, const fx_load_context& context);

} // namespace dsp::sampler

namespace dsp::sampler {

// A new module of the type with the insert menu's start values, open in the editor (flags 2),
// id 0: what the insert-effect chooser makes when no autoload preset serves, and whatever else
// makes a default effect. surround_target picks the delays' surround times; plugin_unique_id
// names the plug-in of a VST slot (type 57). Null for a type the chooser does not insert.
// Errors of a module's constructor (a plug-in that cannot be opened) pass on to the caller.
std::unique_ptr<dsp_fx_module> make_default_fx_module(int32_t type_id, bool surround_target,
                                                      const fx_load_context& context, int32_t plugin_unique_id = 0);

} // namespace dsp::sampler
