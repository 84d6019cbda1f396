#include "editor/effects/mic_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "editor/effects/mic_model_menu.h"

namespace VST::quendel {

const impulse_panel_table& mic_module_edit_view::panel_table() {
    static const impulse_panel_table table = [] {
    impulse_panel_table s;
    s.type = 47;
    s.open_height = 99;
    s.preset_folder = "com.files.main/presets/mic modeler";
    s.gain_display = CRect(32, 75, 86, 86);
    s.gain_knob = CPoint(91, 54);
    s.picture = CRect(161, 21, 289, 91);
    s.picture_frames = 15;
    s.picture_frame_height = 70;
    return s;
    }();
    return table;
}

module_fx_edit_view* mic_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::mic_dsp_fx_module*>(args.module);
    return m ? new mic_module_edit_view(args, *m) : nullptr;
}

mic_module_edit_view::mic_module_edit_view(const fx_view_args& args, dsp::sampler::mic_dsp_fx_module& module)
    : impulse_model_edit_view(args, module, panel_table()), typed(&module) {
    // The menu reads its setup file here, once per panel; the control keeps its own reference.
    memory::intrusive_ptr<mic_model_menu> models(
        new mic_model_menu(args.preset_context, mic_model_menu::setup_file_name, false, false, args.sampler, &module, this));
    build(args, models.get());
}

} // namespace VST::quendel
