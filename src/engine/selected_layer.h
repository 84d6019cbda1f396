#pragma once
// The selected-layer lookup that the editor's controls make in their handlers and idle steps:
// inside the engine's critical section (whose busy byte is set meanwhile), the project's
// selected layer. The section is left on every path, an exception included. The layer is
// for the current handler or idle step only: it may be replaced or deleted once the editor
// returns to the host, so it is never kept.
#include <utility>

#include "engine/sampler_engine.h"

// Runs the lookup inside the engine's critical section and hands on its result.
template <class Lookup>
decltype(auto) in_engine_section(sampler_engine& engine, Lookup&& lookup) {
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
    return std::forward<Lookup>(lookup)();
}

// The project's selected layer, or null unless exactly one layer is selected.
dsp::sampler::layer_audio* lookup_selected_layer(sampler_engine& engine);
