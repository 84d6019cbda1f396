#pragma once
// The two option menus of a modulation-routing row:
// - mod_dest_option_menu: where the assignment modulates (the voice's fixed destinations, the
//   volume envelope, the parameters of the layer's modules and of the section's insert effects);
// - mod_source_option_menu: what drives it (note data, controllers, automation, custom
//   controls, and the layer's modules by name).
// Both rebuild their items from the selected layer before every pop-up, grey out what the
// modulation matrix's availability table rules out for the other end of the routing, and hand
// a choice to the layer, which changes the assignment under its own lock. Items carry a pair:
// the destination menu's (id x 65536 + parameter index, module or effect id), the source menu's
// (source kind, module id). GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"

class sampler_engine;

namespace dsp::sampler {
class dsp_modifier;
class dsp_module_list;
class layer_audio;
}

namespace VST::quendel {

using modulation_pair = std::pair<int, int>;

// Whether a destination takes a source kind: the engine's availability table; numbers outside
// it (a source outside 0..24, a destination outside 0..153) are not available.
bool modulation_available(int32_t destination, int32_t source_kind);

// A layer that plays a hosted instrument offers only note on.
bool is_hosted_instrument_layer(const dsp::sampler::layer_audio* layer);

// What the menus ask of the selected layer besides its sections.
struct modulation_layer_facts {
    bool exists = false;
    bool hosted = false;       // the layer plays a hosted instrument
    int32_t layout_id = 1;     // its output layout: 0 mono, 1 stereo, 2 and up surround
    int32_t data_mode = 0;     // 1 the pitch-and-time mode

    static modulation_layer_facts of(const dsp::sampler::layer_audio* layer);
    // Panorama only on mono and stereo (or without a layer); tempo only in the pitch-and-time mode.
    bool panorama_allowed() const { return !exists || layout_id < 2; }
    bool tempo_allowed() const { return exists && data_mode == 1; }
};

class mod_dest_option_menu : public platform::option_menu::menu_ex<modulation_pair> {
public:
    static constexpr const char* separator_label = "---------";
    static constexpr const char* effects_separator_label = "-------------";
    // Indices above this do not fit the pair's 16 bits and are not offered.
    static constexpr int32_t max_parameter_index = 65535;

    // Builds the items once; an error passes on.
    mod_dest_option_menu(void* owner, dsp::sampler::dsp_modifier* modifier, dsp::sampler::dsp_module_list* modules,
                         int32_t section_id, sampler_engine* engine);

    // The path of short labels to the current destination's item, " / " between; "" when the
    // tree holds none.
    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The layer sets the destination; nothing without a selected layer.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The tree anew from the selected layer, and the check marks on the current destination's path.
    void build();
    // The same from a layer (its sections and effects; may be null) and the facts that decide.
    void build_from(dsp::sampler::layer_audio* layer, const modulation_layer_facts& facts);
    // The assignment's current pair: (destination x 65536 + index, module id).
    modulation_pair current_pair() const;
    platform::option_menu::node* find_current();

    dsp::sampler::dsp_modifier* const modifier;
    dsp::sampler::dsp_module_list* const modules;
    const int32_t section_id;
    sampler_engine* const engine;
};

class mod_source_option_menu : public platform::option_menu::menu_ex<modulation_pair> {
public:
    static constexpr const char* separator_label = "---------";

    mod_source_option_menu(void* owner, dsp::sampler::dsp_modifier* modifier, dsp::sampler::dsp_module_list* modules,
                           int32_t section_id, sampler_engine* engine);

    // The current source's short label; "" when the tree holds none.
    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    void build();
    void build_from(const modulation_layer_facts& facts);
    // A module source is found by its module id, every other by its kind.
    platform::option_menu::node* find_current();

    dsp::sampler::dsp_modifier* const modifier;
    dsp::sampler::dsp_module_list* const modules;
    const int32_t section_id;
    sampler_engine* const engine;
};

} // namespace VST::quendel
