#pragma once
// The large project the benchmarks of states and of the editor measure on: 16 layer sets of 8
// layers, each layer with 16 zones and four effects in its section's insert chain (and a mixer
// channel of its own). Filled into a plug-in's engine; the first layer set is selected after.
// The same 128 layers fit in one set too, where everything the editor shows of a set counts them
// all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "fx/core/fx_factory.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace bench_support {

constexpr std::size_t large_layer_sets = 16;
constexpr std::size_t large_layers_per_set = 8;
constexpr int32_t large_zones_per_layer = 16;
// A filter, a multi-mode filter, a parametric EQ and a cut filter in every chain.
constexpr int32_t large_chain_types[] = {1, 9, 5, 7};

// The last layer's chain.
inline dsp::sampler::dsp_fx_chain* fill_large_project(sampler_engine& engine, std::size_t sets = large_layer_sets,
                                                      std::size_t layers_per_set = large_layers_per_set) {
    project& p = engine.get_project();
    while (p.get_multi_count() < sets) p.append_multi(std::make_unique<dsp::sampler::multi>(p.get_host_objects()));
    const dsp::sampler::fx_load_context effects;
    dsp::sampler::dsp_fx_chain* chain = nullptr;
    for (std::size_t s = 0; s < sets; ++s) {
        p.set_selected_multi(int32_t(s));
        for (std::size_t l = 0; l < layers_per_set; ++l) {
            dsp::sampler::layer_audio* layer = engine.new_layer();
            for (int32_t k = 0; k < large_zones_per_layer; ++k) {
                dsp::sampler::zone_settings keys;
                keys.key_low = keys.key_high = keys.root_key = 36 + k;
                layer->add_zone(dsp::sampler::zone(
                    keys, dsp::sampler::zone_sample(nullptr, nullptr, "file:///samples/tone_" + std::to_string(k) + ".wav")));
            }
            for (int32_t type : large_chain_types)
                layer->get_default_section()->effects().add_module(dsp::sampler::make_default_fx_module(type, false, effects));
            chain = &layer->get_default_section()->effects();
        }
    }
    p.set_selected_multi(0);
    return chain;
}

} // namespace bench_support
