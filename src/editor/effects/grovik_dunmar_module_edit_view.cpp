#include "editor/effects/grovik_dunmar_module_edit_view.h"

namespace VST::quendel {

const amp_panel_table& grovik_dunmar_module_edit_view::panel_table() {
    static const amp_panel_table table = [] {
        amp_panel_table s;
        s.type = 68;
        s.open_height = 97;
        s.preset_folder = "com.files.main/presets/Dunmar Preamp Overdrive";
        s.text_tag = 41;
        s.pairs = {
            {.label = "gain", .parameter = 0, .row = 0, .column = 0, .field_tag = 11, .knob_tag = 21, .field_steps = 5970, .field_step_offset = 30, .knob_steps = 5970, .exponent = 3.0, .inverse = 1.0 / 3.0, .reset = float(67.0 / 597.0)},
            {.label = "level", .parameter = 1, .row = 0, .column = 4, .field_tag = 15, .knob_tag = 25, .exponent = 2.0, .inverse = 0.5, .reset = float(0.25)},
        };
        return s;
    }();
    return table;
}

module_fx_edit_view* grovik_dunmar_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::grovik_dunmar_dsp_fx_module*>(args.module);
    return m ? new grovik_dunmar_module_edit_view(args, *m) : nullptr;
}

grovik_dunmar_module_edit_view::grovik_dunmar_module_edit_view(const fx_view_args& args,
                                                                dsp::sampler::grovik_dunmar_dsp_fx_module& module)
    : amp_model_edit_view(args, module, panel_table()), model(&module) {}

} // namespace VST::quendel
