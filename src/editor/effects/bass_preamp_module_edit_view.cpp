#include "editor/effects/bass_preamp_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "editor/effects/impulse_model_menus.h"

namespace VST::quendel {

const impulse_panel_table& bass_preamp_module_edit_view::panel_table() {
    static const impulse_panel_table table = [] {
    impulse_panel_table s;
    s.type = 50;
    s.open_height = 132;
    s.preset_folder = "com.files.main/presets/preamp modeler";
    s.gain_display = CRect(90, 70, 144, 81);
    s.gain_knob = CPoint(97, 86);
    s.picture = CRect(161, 21, 289, 124);
    s.picture_frames = 22;
    s.picture_frame_height = 103;
    s.has_color = true;
    s.color_scale = 100.0;
    s.color_offset = 0.0;
    s.color_steps = 1000.0;
    return s;
    }();
    return table;
}

module_fx_edit_view* bass_preamp_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::bass_preamp_dsp_fx_module*>(args.module);
    return m ? new bass_preamp_module_edit_view(args, *m) : nullptr;
}

bass_preamp_module_edit_view::bass_preamp_module_edit_view(const fx_view_args& args, dsp::sampler::bass_preamp_dsp_fx_module& module)
    : impulse_model_edit_view(args, module, panel_table()), typed(&module) {
    // The menu reads its setup file here, once per panel; the control keeps its own reference.
    memory::intrusive_ptr<bass_preamp_model_menu_ex> models(
        new bass_preamp_model_menu_ex(args.preset_context, bass_preamp_model_menu_ex::setup_file_name, 0, 0, args.sampler, &module, this));
    build(args, models.get());
}

} // namespace VST::quendel
