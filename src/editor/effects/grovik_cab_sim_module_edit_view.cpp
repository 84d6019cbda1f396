#include "editor/effects/grovik_cab_sim_module_edit_view.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"

namespace VST::quendel {

namespace {

using cab_sim = dsp::sampler::grovik_cab_simulation_dsp_fx_module;

// The model menus' descriptions, with the module's names of the models; items carry their
// model number, listed as a player looks for them, not in number order.
struct cab_sim_group {
    const char* title; // null: the items stand at the top level
    std::vector<int32_t> models;
};
std::string cab_sim_menu(const std::vector<cab_sim_group>& groups, const cab_sim::model_name* names) {
    std::string xml;
    for (const cab_sim_group& g : groups) {
        if (g.title) xml += std::string("<menu option_name='") + g.title + "'>";
        for (const int32_t m : g.models)
            xml += std::string("<item option_name='") + names[m].menu + "' value='" + std::to_string(m) + "'/>";
        if (g.title) xml += "</menu>";
    }
    return xml;
}
const char* cab_sim_speaker_models() {
    static const std::string xml =
        cab_sim_menu({{"Guitar", {0, 1, 2, 8, 9, 10, 11, 3}}, {"Bass", {4, 6, 5, 7}}}, cab_sim::speaker_names);
    return xml.c_str();
}
const char* cab_sim_enclosure_models() {
    static const std::string xml = cab_sim_menu({{"Guitar", {0, 1, 2, 3, 6}}, {"Bass", {4, 5}}}, cab_sim::enclosure_names);
    return xml.c_str();
}
const char* cab_sim_mic_models() {
    static const std::string xml = cab_sim_menu({{nullptr, {0, 1, 2}}}, cab_sim::mic_names);
    return xml.c_str();
}

} // namespace

const amp_panel_table& grovik_cab_sim_module_edit_view::panel_table() {
    static const amp_panel_table table = [] {
        amp_panel_table s;
        s.type = 72;
        s.open_height = 497;
        s.preset_folder = "com.files.main/presets/Cabinet Simulation";
        s.text_tag = 61;
        s.pairs = {
            {.label = "cab mix", .parameter = 0, .row = 0, .column = 0, .field_tag = 11, .knob_tag = 41, .field_steps = 750, .field_step_offset = 100, .knob_steps = 750, .knob_step_offset = 100, .exponent = 0.5, .inverse = 2.0, .reset = float(0.70666665)},
            {.label = "encl. damp", .parameter = 1, .row = 0, .column = 1, .field_tag = 12, .knob_tag = 42, .field_steps = 800, .field_step_offset = 100, .reset = float(0.3375)},
            {.label = "spkr model", .parameter = 2, .row = 0, .column = 2, .field_tag = 13, .knob_tag = 43, .reset = float(8.0 / 11.0), .menu_xml = cab_sim_speaker_models(), .menu_top = 11},
            {.label = "encl. model", .parameter = 3, .row = 0, .column = 3, .field_tag = 14, .knob_tag = 44, .reset = float(2.0 / 6.0), .menu_xml = cab_sim_enclosure_models(), .menu_top = 6},
            {.label = "spkr dist.", .parameter = 4, .row = 0, .column = 4, .field_tag = 15, .knob_tag = 45, .exponent = 1.5, .inverse = 2.0 / 3.0, .reset = float(0.25)},
            {.label = "mic 1 model", .parameter = 5, .row = 1, .column = 0, .field_tag = 16, .knob_tag = 46, .reset = float(0.5), .menu_xml = cab_sim_mic_models(), .menu_top = 2},
            {.label = "mic 2 model", .parameter = 6, .row = 1, .column = 1, .field_tag = 17, .knob_tag = 47, .reset = float(0), .menu_xml = cab_sim_mic_models(), .menu_top = 2},
            {.label = "mic 1 level", .parameter = 7, .row = 1, .column = 2, .field_tag = 18, .knob_tag = 48, .exponent = 2.0, .inverse = 0.5, .reset = float(0.5)},
            {.label = "mic 2 level", .parameter = 8, .row = 1, .column = 3, .field_tag = 19, .knob_tag = 49, .exponent = 2.0, .inverse = 0.5, .reset = float(0.26)},
            {.label = "mic 1 pan", .parameter = 9, .row = 2, .column = 0, .field_tag = 21, .knob_tag = 51, .reset = float(0.5)},
            {.label = "mic 2 pan", .parameter = 10, .row = 2, .column = 1, .field_tag = 22, .knob_tag = 52, .reset = float(0.5)},
            {.label = "mic 1 phase", .parameter = 11, .row = 2, .column = 2, .field_tag = 23, .knob_tag = 53, .reset = float(0)},
            {.label = "mic 2 phase", .parameter = 12, .row = 2, .column = 3, .field_tag = 24, .knob_tag = 54, .reset = float(0)},
            {.label = "mic 1 axis", .parameter = 13, .row = 2, .column = 4, .field_tag = 25, .knob_tag = 55, .reset = float(0.45)},
            {.label = "mic 2 axis", .parameter = 14, .row = 3, .column = 0, .field_tag = 26, .knob_tag = 56, .reset = float(0.8)},
            {.label = "mic 1 dist.", .parameter = 15, .row = 3, .column = 1, .field_tag = 27, .knob_tag = 57, .reset = float(0)},
            {.label = "mic 2 dist.", .parameter = 16, .row = 3, .column = 2, .field_tag = 28, .knob_tag = 58, .reset = float(0.3)},
            {.label = "room size", .parameter = 17, .row = 3, .column = 3, .field_tag = 29, .knob_tag = 59, .field_steps = 750, .field_step_offset = 250, .exponent = 1.7, .inverse = 1.0 / 1.7, .reset = float(0.14666666)},
            {.label = "room damp", .parameter = 18, .row = 4, .column = 0, .field_tag = 31, .knob_tag = 71, .exponent = 2.0, .inverse = 0.5, .reset = float(0.2)},
            {.label = "mic 1 delay", .parameter = 19, .row = 4, .column = 1, .field_tag = 32, .knob_tag = 72, .field_steps = 2500, .knob_steps = 2500, .exponent = 2.7, .inverse = 1.0 / 2.7, .reset = float(0)},
            {.label = "mic 2 delay", .parameter = 20, .row = 4, .column = 2, .field_tag = 33, .knob_tag = 73, .field_steps = 2500, .knob_steps = 2500, .exponent = 2.7, .inverse = 1.0 / 2.7, .reset = float(0.004)},
            {.label = "mic 1 on", .parameter = 21, .row = 4, .column = 3, .field_tag = 34, .knob_tag = 74, .reset = float(1)},
            {.label = "mic 2 on", .parameter = 22, .row = 4, .column = 4, .field_tag = 35, .knob_tag = 75, .reset = float(1)},
        };
        return s;
    }();
    return table;
}

module_fx_edit_view* grovik_cab_sim_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::grovik_cab_simulation_dsp_fx_module*>(args.module);
    return m ? new grovik_cab_sim_module_edit_view(args, *m) : nullptr;
}

grovik_cab_sim_module_edit_view::grovik_cab_sim_module_edit_view(const fx_view_args& args,
                                                                  dsp::sampler::grovik_cab_simulation_dsp_fx_module& module)
    : amp_model_edit_view(args, module, panel_table()), model(&module) {}

} // namespace VST::quendel
