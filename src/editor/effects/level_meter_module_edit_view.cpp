#include "editor/effects/level_meter_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"
#include "controls/vu_meter.h"
#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

using dsp::sampler::level_meter_dsp_fx_module;

const stack_form level_meter_module_edit_view::stack{&narrow_stack_rows, 22, 28, 5, 241, CPoint(1, 172)};

module_fx_edit_view* level_meter_module_edit_view::create(const fx_view_args& args) {
    auto* meter = dynamic_cast<level_meter_dsp_fx_module*>(args.module);
    return meter ? new level_meter_module_edit_view(args, *meter) : nullptr;
}

level_meter_module_edit_view::level_meter_module_edit_view(const fx_view_args& args,
                                                           level_meter_dsp_fx_module& meter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&meter) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Level Meter", effect_type));
    readout = add_control(make_stack_readout(*this, CRect(246, 33, 300, 44), tag_readout, args.background,
                                             args.colour_3));
    for (std::size_t i = 0; i < stack_bars; ++i)
        bar_controls[i] = bars[i] = add_control(make_stack_bar(*this, CRect(5, 28, 241, 49), tag_first_bar + int32_t(i), stack.picture));
    layout_meters();
    update_controls();
}

void level_meter_module_edit_view::layout_meters() {
    const bool open = is_open();
    laid_out = place_stack(*this, stack, bar_controls, stack_channels(module->get_channel_info()), open);
    readout->setVisible(open);
}

void level_meter_module_edit_view::update_controls() { bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f); }

void level_meter_module_edit_view::control_changed(platform::gui::CControl* control) {
    // A press on the readout: the held peaks only; no parameter changed.
    if (control->getTag() == tag_readout) module->reset_peaks();
}

void level_meter_module_edit_view::poll_meters() {
    for (std::size_t i = 0; i < stack_bars; ++i) {
        audio::level_meter& m = module->get_meter(uint32_t(i));
        if (!m.take_updated()) continue;
        const float v = meter_value(m.get_peak());
        if (v != bars[i]->getValue()) bars[i]->setValue(v);
    }
    readout->setValue(peak_readout_db(module->get_max_peak()));
}

bool level_meter_module_edit_view::isDirty() const {
    auto* self = const_cast<level_meter_module_edit_view*>(this);
    self->poll_meters();
    if (module->is_changed()) {
        module->clear_changed();
        self->update_controls();
        self->layout_meters();
        return true;
    }
    return stack_view_dirty(*this, bar_controls);
}

} // namespace VST::quendel
