#pragma once
// An engine for the pages whose controls read one: one stereo output, no audio running, layers
// with zones that have no samples (keys, selection and levels are what the controls read), and
// a block of a layer so that notes played into its MIDI input are held and published.
#include <algorithm>
#include <cstdint>

#include "control_gallery.h"
#include "engine/sampler_engine.h"
#include "fx/core/render_buffers.h"
#include "voice/zone.h"

namespace control_gallery {

inline sampler_engine_settings gallery_engine_settings() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

struct gallery_engine : page_state {
    gallery_engine() : engine(gallery_engine_settings(), 44100.0f, {}), scratch(256) {}

    dsp::sampler::layer_audio& add_layer() { return *engine.new_layer(); }
    // A zone over one key, its root key given, selected or not.
    static void add_zone(dsp::sampler::layer_audio& layer, int32_t root, bool selected) {
        dsp::sampler::zone_settings s;
        s.root_key = root;
        s.key_low = s.key_high = std::clamp(root, 0, 127);
        s.flags = selected ? dsp::sampler::zone::flag_selected : 0;
        const dsp::sampler::zone_sample part(nullptr, nullptr, "no sample");
        layer.add_zone(dsp::sampler::zone(s, part));
    }
    // One block of the layer: its MIDI input is played and its held keys published.
    void block(dsp::sampler::layer_audio& layer) { layer.process_block(256, scratch); }

    sampler_engine engine;
    dsp::sampler::render_buffers scratch;
};

} // namespace control_gallery
