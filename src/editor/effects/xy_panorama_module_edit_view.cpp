#include "editor/effects/xy_panorama_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::xy_panorama_dsp_fx_module;
using xy_row = fx_pair_row<xy_panorama_dsp_fx_module>;

double xy_view_left(const xy_panorama_dsp_fx_module& m) { return (double(m.get_x()) + 100.0) * 0.005; }
double xy_view_right(const xy_panorama_dsp_fx_module& m) { return (double(m.get_y()) + 100.0) * 0.005; }

std::vector<xy_row> xy_view_rows() {
    xy_row left;
    left.tag = xy_panorama_module_edit_view::tag_pan_left;
    left.rect = CRect(5, 21, 61, 35);
    left.parameter = 0;
    left.steps = 200;
    left.coarse_steps = 1;
    left.scale = 200;
    left.offset = -100;
    left.default_value = 0.0f;
    left.format = VST::Controls::format_pan;
    left.set = [](xy_panorama_dsp_fx_module& m, float x) { m.set_pan_left_normalized(x); };
    left.get = xy_view_left;
    xy_row right = left;
    right.tag = xy_panorama_module_edit_view::tag_pan_right;
    right.rect = CRect(245, 21, 301, 35);
    right.parameter = 1;
    right.default_value = 1.0f;
    right.set = [](xy_panorama_dsp_fx_module& m, float x) { m.set_pan_right_normalized(x); };
    right.get = xy_view_right;
    return {left, right};
}

} // namespace

module_fx_edit_view* xy_panorama_module_edit_view::create(const fx_view_args& args) {
    auto* xy = dynamic_cast<xy_panorama_dsp_fx_module*>(args.module);
    return xy ? new xy_panorama_module_edit_view(args, *xy) : nullptr;
}

xy_panorama_module_edit_view::xy_panorama_module_edit_view(const fx_view_args& args, xy_panorama_dsp_fx_module& xy)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&xy) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/xy panorama", effect_type));
    pairs.build(*this, filter_looks_of(args), xy_view_rows(), [this](auto* c) { return add_control(c); });
    meter = add_control(new VST::Controls::difference_meter(CRect(66, 22, 240, 34), tag_meter, args.header, meter_look,
                                                            meter_lit_offset, 1.0f, 0.0f, 1, meter_style, nullptr));
    // Ends that differ from the stored ones at the first read.
    meter->first_level = -1.0f;
    meter->second_level = -1.0f;
    update_visibility();
    update_controls();
}

void xy_panorama_module_edit_view::update_visibility() {
    const bool open = is_open();
    pairs.set_visible(open);
    meter->setVisible(open);
}

void xy_panorama_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
    // The meter is drawn again only when an end moved.
    const float left = fx_control_input(float(xy_view_left(*module)));
    const float right = fx_control_input(float(xy_view_right(*module)));
    if (meter->first_level != left) {
        meter->first_level = left;
        meter->setDirty(true);
    }
    if (meter->second_level != right) {
        meter->second_level = right;
        meter->setDirty(true);
    }
}

bool xy_panorama_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<xy_panorama_module_edit_view*>(this);
    self->update_controls();
    self->update_visibility();
    module->clear_changed();
    return true;
}

void xy_panorama_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    const bool stereo = module->get_channel_info().get_channel_count() == 2;
    if (bypass_button->isEnabled() == stereo) return;
    bypass_button->setEnabled(stereo);
    bypass_button->setDirty(true);
}

void xy_panorama_module_edit_view::control_changed(platform::gui::CControl* control) {
    const auto refresh = [this] { update_controls(); };
    const auto send = [this](int32_t index, float value) { send_parameter_change(index, value); };
    if (!pairs.handle(*module, control, refresh, send)) return;
    // Pan left under its second name as well.
    if (control->getTag() == tag_pan_left) {
        module->set_pan_left_normalized(fx_control_input(control->getValue()));
        update_controls();
        send_parameter_change(2, fx_control_input(float(xy_view_left(*module))));
    }
}

} // namespace VST::quendel
