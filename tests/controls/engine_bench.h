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
#include "gallery_engine.h"

namespace control_bench {

// The gallery's engine, and selecting one layer alone.
struct engine_bench : control_gallery::gallery_engine {
    static void select_only(sampler_engine& e, dsp::sampler::layer_audio& layer) {
        dsp::sampler::multi& set = e.get_project().get_multi(0);
        for (int32_t i = 0; i < set.size(); ++i) set[std::size_t(i)].set_selected(false);
        layer.set_selected(true);
    }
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
