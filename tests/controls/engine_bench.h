#pragma once
// An engine for the controls that read it: one layer set with a selected layer, zones without
// samples (root keys and selection are all the controls read), a listener that records the
// numbered messages with the note record they carry, and a block for a layer so that what
// reached its MIDI input is played.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/keyboard_display.h"
#include "engine/sampler_engine.h"
#include "fx/core/render_buffers.h"
#include "voice/zone.h"

namespace control_bench {

inline sampler_engine_settings one_stereo_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

struct engine_bench {
    engine_bench() : engine(one_stereo_output(), 44100.0f, {}), scratch(256) {}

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
    static void select_only(sampler_engine& e, dsp::sampler::layer_audio& layer) {
        dsp::sampler::multi& set = e.get_project().get_multi(0);
        for (int32_t i = 0; i < set.size(); ++i) set[std::size_t(i)].set_selected(false);
        layer.set_selected(true);
    }
    // One block of the layer: its MIDI input is played and its held keys published.
    void block(dsp::sampler::layer_audio& layer) { layer.process_block(256, scratch); }

    sampler_engine engine;
    dsp::sampler::render_buffers scratch;
};

// "message 0x10020 note=38 velocity=127" for each message.
struct message_listener : VST::Controls::CVSTControlListener {
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        const auto* note = static_cast<const VST::quendel::keyboard_display::note_record*>(data);
        char text[80];
        std::snprintf(text, sizeof text, "message 0x%X note=%d velocity=%d", unsigned(id), note ? note->note : -1,
                      note ? note->velocity : -1);
        messages.emplace_back(text);
        return 0;
    }
    std::vector<std::string> messages;
};

} // namespace control_bench
