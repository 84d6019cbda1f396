#include "engine/selected_layer.h"

dsp::sampler::layer_audio* lookup_selected_layer(sampler_engine& engine) {
    return in_engine_section(engine, [&engine] { return engine.get_project().get_selected_layer(); });
}
