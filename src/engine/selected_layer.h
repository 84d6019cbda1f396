#pragma once
// The selected-layer lookup that the editor's controls make in their handlers and idle steps:
// inside the engine's critical section (whose busy byte is set meanwhile), the project's
// selected layer. The section is left on every path, an exception included. The layer is
// for the current handler or idle step only: it may be replaced or deleted once the editor
// returns to the host, so it is never kept.
#include <cstdint>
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

// While one is open in an execution (the editor's idle pass on its own stack, whichever thread
// goes on with it: sys/execution.h), the lookups made there answer from the last one's result
// for as long as the layer change count stands where it stood before that lookup: any change
// of a selection, a set's layers, the project's sets or the project, and any destruction of a
// layer, set or project, moves it, so an answer is never given past such a change, whoever
// made it (a menu opened inside the pass included). Passes nest; each keeps its own answer.
class selected_layer_pass {
public:
    explicit selected_layer_pass(sampler_engine& engine) noexcept;
    ~selected_layer_pass();
    selected_layer_pass(const selected_layer_pass&) = delete;
    selected_layer_pass& operator=(const selected_layer_pass&) = delete;

private:
    friend dsp::sampler::layer_audio* lookup_selected_layer(sampler_engine& engine);

    sampler_engine& engine_;
    selected_layer_pass* outer_;
    bool known_ = false;
    uint64_t count_ = 0;
    const project* project_ = nullptr;
    dsp::sampler::layer_audio* layer_ = nullptr;
};
