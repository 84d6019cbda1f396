#include "editor/effects/grovik_fuzz_module_edit_view.h"

namespace VST::quendel {

const amp_panel_table& grovik_fuzz_module_edit_view::panel_table() {
    static const amp_panel_table table = [] {
        amp_panel_table s;
        s.type = 66;
        s.open_height = 97;
        s.preset_folder = "com.files.main/presets/Fuzz";
        s.text_tag = 41;
        s.pairs = {
            {.label = "fuzz", .parameter = 0, .row = 0, .column = 0, .field_tag = 11, .knob_tag = 21, .exponent = 3.0, .inverse = 1.0 / 3.0, .reset = float(0.12)},
            {.label = "tone", .parameter = 1, .row = 0, .column = 1, .field_tag = 12, .knob_tag = 22, .exponent = 1.2, .inverse = 5.0 / 6.0, .reset = float(0.43)},
            {.label = "level", .parameter = 2, .row = 0, .column = 4, .field_tag = 15, .knob_tag = 25, .exponent = 1.5, .inverse = 2.0 / 3.0, .reset = float(0.35)},
        };
        return s;
    }();
    return table;
}

module_fx_edit_view* grovik_fuzz_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::grovik_fuzz_dsp_fx_module*>(args.module);
    return m ? new grovik_fuzz_module_edit_view(args, *m) : nullptr;
}

grovik_fuzz_module_edit_view::grovik_fuzz_module_edit_view(const fx_view_args& args,
                                                            dsp::sampler::grovik_fuzz_dsp_fx_module& module)
    : amp_model_edit_view(args, module, panel_table()), model(&module) {}

} // namespace VST::quendel
