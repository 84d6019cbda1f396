#include "editor/effects/reverb_one_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/value_steps.h"

namespace VST::quendel {

void reverb_step_hf_cut(VST::Controls::CVSTControl* display) {
    if (display) display->step_callback = step_value_by_magnitude;
}

module_fx_edit_view* reverb_one_module_edit_view::create(const fx_view_args& args) {
    auto* reverb = dynamic_cast<dsp::sampler::reverb_one_dsp_fx_module*>(args.module);
    return reverb ? new reverb_one_module_edit_view(args, *reverb) : nullptr;
}

reverb_one_module_edit_view::reverb_one_module_edit_view(const fx_view_args& args,
                                                         dsp::sampler::reverb_one_dsp_fx_module& reverb)
    : fx_paired_view(args, reverb, open_height_pixels) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Reverb", effect_type));
    // The model menu writes parameter 6 through its own address.
    const automation_item model = control_address(*this, 6, 0.0f);
    memory::intrusive_ptr<reverb_model_menu_ex> models(new reverb_model_menu_ex(engine, args.preset_context, model, 0));
    add_menu(make_menu_control(*this, looks, CRect(125, 21, 241, 35), tag_model_menu, models.get(), model,
                               CPoint(238, 172), CPoint(238, 186)));
    add_rows(reverb_upper_rows<dsp::sampler::reverb_one_dsp_fx_module>(122, 121, -2.0f));
    show_when({tag_spread_display, tag_spread_knob}, fx_shown::stereo);
    reverb_step_hf_cut(pairs.control(tag_hf_cut_display));
    finish();
}

} // namespace VST::quendel
