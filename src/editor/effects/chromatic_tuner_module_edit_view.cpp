#include "editor/effects/chromatic_tuner_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

using dsp::sampler::chromatic_tuner_dsp_fx_module;

module_fx_edit_view* chromatic_tuner_module_edit_view::create(const fx_view_args& args) {
    auto* tuner = dynamic_cast<chromatic_tuner_dsp_fx_module*>(args.module);
    return tuner ? new chromatic_tuner_module_edit_view(args, *tuner) : nullptr;
}

chromatic_tuner_module_edit_view::chromatic_tuner_module_edit_view(const fx_view_args& args,
                                                                   chromatic_tuner_dsp_fx_module& tuner)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&tuner) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.home/temp", effect_type));
    update_controls();
}

void chromatic_tuner_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
}

bool chromatic_tuner_module_edit_view::isDirty() const {
    if (module->is_changed()) {
        const_cast<chromatic_tuner_module_edit_view*>(this)->update_controls();
        module->clear_changed();
        return true;
    }
    return module_fx_edit_view::isDirty();
}

} // namespace VST::quendel
