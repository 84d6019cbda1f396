#include "editor/menus/midi_in_menu.h"

#include <string>

#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/sampler_engine.h"
#include "editor/menus/output_options.h"

namespace VST::quendel {

using dsp::sampler::midi_connect;
using platform::option_menu::node;

namespace {

constexpr int32_t midi_in_port_count = 32;
constexpr int32_t midi_in_title_channel = -2;

void midi_in_add_channels(midi_in_menu& m, node* parent, int32_t port, const std::string& prefix) {
    m.add_item(parent, "All", prefix + "All", midi_connect{port, midi_connect::all_channels});
    for (int32_t c = 0; c < 16; ++c) {
        const std::string label = output_number_text(c);
        m.add_item(parent, label, prefix + label, midi_connect{port, c});
    }
}

} // namespace

midi_in_menu::midi_in_menu(sampler_engine& engine_ref, void* owner, int32_t layer)
    : option_menu_ex<midi_connect>(owner), engine(engine_ref), layer_id(layer) {
    selected = {-1, -1};
    const uint32_t mask = engine.get_midi_port_mask();
    if (mask == 1) {
        midi_in_add_channels(*this, nullptr, 0, "");
        return;
    }
    for (int32_t port = 0; port < midi_in_port_count; ++port) {
        if (!(mask & (1u << port))) continue;
        const std::string number = output_number_text(port);
        node* title = add_submenu(nullptr, "Port " + number, midi_connect{port, midi_in_title_channel});
        midi_in_add_channels(*this, title, port, "P " + number + " - ");
    }
}

void midi_in_menu::forget_selection() {
    shown_text.clear();
    selected = {-1, -1};
}

void midi_in_menu::update() {
    const dsp::sampler::layer_audio* layer = engine.get_layer(layer_id);
    if (!layer) return forget_selection();
    show_input({layer->get_midi_input_port(), layer->get_midi_input_channel()});
}

void midi_in_menu::show_input(const midi_connect& input) {
    // A channel read from a project outside all and 1 to 16 would match a port's title.
    if (input.channel < midi_connect::all_channels || input.channel > 15) return;
    set_value(input);
}

void midi_in_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const midi_connect* value = data_of(item);
    if (value && value->channel != midi_in_title_channel)
        if (dsp::sampler::layer_audio* layer = engine.get_layer(layer_id)) layer->set_midi_input(value->port, value->channel);
    menu::item_selected(view, item);
}

mixer_midi_in_menu::mixer_midi_in_menu(sampler_engine& engine_ref, void* owner) : midi_in_menu(engine_ref, owner, 0) {}

void mixer_midi_in_menu::update() {
    dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
    show_input({mixer.get_midi_port(), mixer.get_midi_channel()});
}

void mixer_midi_in_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const midi_connect* value = data_of(item);
    if (value && value->channel != midi_in_title_channel)
        engine.get_project().get_mixer().set_midi(value->port, value->channel);
    menu::item_selected(view, item);
}

} // namespace VST::quendel
