#include "editor/effects/grovik_sul_vera_module_edit_view.h"

namespace VST::quendel {

const amp_panel_table& grovik_sul_vera_module_edit_view::panel_table() {
    static const amp_panel_table table = [] {
        amp_panel_table s;
        s.type = 67;
        s.open_height = 97;
        s.preset_folder = "com.files.main/presets/Sul Vera";
        s.text_tag = 41;
        s.pairs = {
            {.label = "drive", .parameter = 0, .row = 0, .column = 0, .field_tag = 11, .knob_tag = 21, .field_steps = 1520, .field_step_offset = 40, .knob_steps = 1520, .knob_step_offset = 40, .exponent = 2.0, .inverse = 0.5, .reset = float(39.0 / 152.0)},
            {.label = "tone", .parameter = 1, .row = 0, .column = 1, .field_tag = 12, .knob_tag = 22, .exponent = 1.9, .inverse = 1.0 / 1.9, .reset = float(0.3)},
            {.label = "level", .parameter = 2, .row = 0, .column = 4, .field_tag = 15, .knob_tag = 25, .exponent = 2.5, .inverse = 0.4, .reset = float(0.17)},
        };
        return s;
    }();
    return table;
}

module_fx_edit_view* grovik_sul_vera_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::grovik_sul_vera_dsp_fx_module*>(args.module);
    return m ? new grovik_sul_vera_module_edit_view(args, *m) : nullptr;
}

grovik_sul_vera_module_edit_view::grovik_sul_vera_module_edit_view(const fx_view_args& args,
                                                                    dsp::sampler::grovik_sul_vera_dsp_fx_module& module)
    : amp_model_edit_view(args, module, panel_table()), model(&module) {}

} // namespace VST::quendel
