#include "editor/effects/positioner_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/xy_pad.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

namespace {

using dsp::sampler::positioner_dsp_fx_module;

// Vertical value 1.0 at the top.
constexpr uint32_t positioner_pad_style = 0x40;

float positioner_position_of(float position) { return fx_control_input((position + 100.0f) * 0.005f); }

} // namespace

module_fx_edit_view* positioner_module_edit_view::create(const fx_view_args& args) {
    auto* positioner = dynamic_cast<positioner_dsp_fx_module*>(args.module);
    return positioner ? new positioner_module_edit_view(args, *positioner) : nullptr;
}

positioner_module_edit_view::positioner_module_edit_view(const fx_view_args& args,
                                                         positioner_dsp_fx_module& positioner)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&positioner) {
    // The background slot holds no picture: the pad draws only its handle then.
    pad = add_control(new VST::Controls::CVST2DControl(CRect(6, 22, 300, 120), this, tag_pad, args.background,
                                                       nullptr, args.header, nullptr, 0, 77, 0, 266, true, true,
                                                       positioner_pad_style, 255, CPoint(6, 22), handle_look,
                                                       handle_width, handle_height));
    // The horizontal slave is the pad's first axis, so it is made first; the list holds the
    // vertical one first.
    auto* x = new VST::Controls::CVSTSlaveControl(CRect(), this, tag_horizontal, pad);
    auto* y = new VST::Controls::CVSTSlaveControl(CRect(), this, tag_vertical, pad);
    vertical = add_control(y);
    horizontal = add_control(x);
    horizontal->setDefaultValue(0.5f);
    vertical->setDefaultValue(0.5f);
    update_visibility();
    update_controls();
}

void positioner_module_edit_view::update_visibility() { pad->setVisible(is_open()); }

void positioner_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    horizontal->setValue(positioner_position_of(module->get_first()));
    vertical->setValue(positioner_position_of(module->get_second()));
}

bool positioner_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<positioner_module_edit_view*>(this);
    self->update_controls();
    self->update_visibility();
    module->clear_changed();
    return true;
}

void positioner_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float x = fx_control_input(control->getValue());
    switch (control->getTag()) {
    case tag_horizontal: module->set_first_normalized(x); break;
    case tag_vertical: module->set_second_normalized(x); break;
    default: break;
    }
    setDirty(true);
}

} // namespace VST::quendel
