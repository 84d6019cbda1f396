#include "editor/effects/grovik_guitar_amp_module_edit_view.h"

namespace VST::quendel {

const amp_panel_table& grovik_guitar_amp_module_edit_view::panel_table() {
    static const amp_panel_table table = [] {
        amp_panel_table s;
        s.type = 71;
        s.open_height = 397;
        s.preset_folder = "com.files.main/presets/Guitar Amp";
        s.text_tag = 61;
        s.pairs = {
            {.label = "prechannel", .parameter = 0, .row = 0, .column = 0, .field_tag = 11, .knob_tag = 41, .reset = float(0), .selector = true},
            {.label = "clean pre", .parameter = 1, .row = 0, .column = 1, .field_tag = 12, .knob_tag = 42, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "clean post", .parameter = 2, .row = 0, .column = 2, .field_tag = 13, .knob_tag = 43, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "crunch pre", .parameter = 3, .row = 0, .column = 3, .field_tag = 14, .knob_tag = 44, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "crunch post", .parameter = 4, .row = 0, .column = 4, .field_tag = 15, .knob_tag = 45, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "lead pre", .parameter = 5, .row = 1, .column = 0, .field_tag = 16, .knob_tag = 46, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "lead post", .parameter = 6, .row = 1, .column = 1, .field_tag = 17, .knob_tag = 47, .exponent = 2.5, .inverse = 0.4, .reset = float(0.5)},
            {.label = "voice freq", .parameter = 7, .row = 1, .column = 2, .field_tag = 18, .knob_tag = 48, .knob_steps = 6900, .exponent = 3.0, .inverse = 1.0 / 3.0, .reset = float(0.5)},
            {.label = "voice curve", .parameter = 8, .row = 1, .column = 3, .field_tag = 19, .knob_tag = 49, .field_steps = 480, .field_step_offset = -240, .knob_steps = 480, .reset = float(0.5)},
            {.label = "tone low", .parameter = 9, .row = 2, .column = 0, .field_tag = 21, .knob_tag = 51, .reset = float(0.7)},
            {.label = "tone mid", .parameter = 10, .row = 2, .column = 1, .field_tag = 22, .knob_tag = 52, .reset = float(0.4)},
            {.label = "tone high", .parameter = 11, .row = 2, .column = 2, .field_tag = 23, .knob_tag = 53, .reset = float(0.7)},
            {.label = "reverb", .parameter = 12, .row = 2, .column = 3, .field_tag = 24, .knob_tag = 54, .exponent = 2.7, .inverse = 10.0 / 27.0, .reset = float(0.1)},
            {.label = "master", .parameter = 13, .row = 2, .column = 4, .field_tag = 25, .knob_tag = 55, .exponent = 1.7, .inverse = 10.0 / 17.0, .reset = float(0.7)},
            {.label = "preamp", .parameter = 14, .row = 3, .column = 0, .field_tag = 26, .knob_tag = 56, .reset = float(0), .selector = true},
            {.label = "poweramp", .parameter = 15, .row = 3, .column = 1, .field_tag = 27, .knob_tag = 57, .reset = float(1.0), .selector = true},
            {.label = "sag", .parameter = 16, .row = 3, .column = 2, .field_tag = 28, .knob_tag = 58, .exponent = 2.3, .inverse = 10.0 / 23.0, .reset = float(0.3)},
            {.label = "presence", .parameter = 17, .row = 3, .column = 3, .field_tag = 29, .knob_tag = 59, .exponent = 2.7, .inverse = 10.0 / 27.0, .reset = float(0.3)},
        };
        return s;
    }();
    return table;
}

module_fx_edit_view* grovik_guitar_amp_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::grovik_guitar_amp_dsp_fx_module*>(args.module);
    return m ? new grovik_guitar_amp_module_edit_view(args, *m) : nullptr;
}

grovik_guitar_amp_module_edit_view::grovik_guitar_amp_module_edit_view(const fx_view_args& args,
                                                                        dsp::sampler::grovik_guitar_amp_dsp_fx_module& module)
    : amp_model_edit_view(args, module, panel_table()), model(&module) {}

} // namespace VST::quendel
