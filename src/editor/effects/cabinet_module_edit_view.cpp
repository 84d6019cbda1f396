#include "editor/effects/cabinet_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "editor/effects/impulse_model_menus.h"

namespace VST::quendel {

const impulse_panel_table& cabinet_module_edit_view::panel_table() {
    static const impulse_panel_table table = [] {
    impulse_panel_table s;
    s.type = 46;
    s.open_height = 132;
    s.preset_folder = "com.files.main/presets/cabinet modeler";
    s.gain_display = CRect(90, 70, 144, 81);
    s.gain_knob = CPoint(97, 86);
    s.picture = CRect(161, 21, 289, 124);
    s.picture_frames = 22;
    s.picture_frame_height = 103;
    s.has_color = true;
    return s;
    }();
    return table;
}

module_fx_edit_view* cabinet_module_edit_view::create(const fx_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::cabinet_dsp_fx_module*>(args.module);
    return m ? new cabinet_module_edit_view(args, *m) : nullptr;
}

cabinet_module_edit_view::cabinet_module_edit_view(const fx_view_args& args, dsp::sampler::cabinet_dsp_fx_module& module)
    : impulse_model_edit_view(args, module, panel_table()), typed(&module) {
    // The menu reads its setup file here, once per panel; the control keeps its own reference.
    memory::intrusive_ptr<cabinet_model_menu> models(
        new cabinet_model_menu(args.preset_context, cabinet_model_menu::setup_file_name, false, false, args.sampler, &module, this));
    build(args, models.get());
}

} // namespace VST::quendel
