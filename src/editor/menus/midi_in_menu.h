#pragma once
// The MIDI input menus: the (port, channel) a layer listens on, and the mixer's input whose
// control changes drive the project's controller automation. The items are built once from
// the engine's enabled ports: a flat channel list when only the first port is on, a submenu
// per port otherwise. GUI thread only.
#include <cstdint>

#include "editor/menus/typed_menus.h"

class sampler_engine;

namespace VST::quendel {

class midi_in_menu : public platform::option_menu::option_menu_ex<dsp::sampler::midi_connect> {
public:
    // layer_id 0: whichever layer is selected.
    midi_in_menu(sampler_engine& engine, void* owner, int32_t layer_id);

    // The layer's input; without the layer, an empty text and no selection.
    void update() override;
    // The layer's input, set again (and the layer reset) also for the pair it has.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    sampler_engine& engine;
    const int32_t layer_id;

protected:
    void forget_selection();
    // Selects the item of the input; an input no item holds keeps the text and selection.
    void show_input(const dsp::sampler::midi_connect& input);
};

class mixer_midi_in_menu : public midi_in_menu {
public:
    mixer_midi_in_menu(sampler_engine& engine, void* owner);

    void update() override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
};

} // namespace VST::quendel
