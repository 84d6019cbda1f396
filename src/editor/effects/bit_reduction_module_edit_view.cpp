#include "editor/effects/bit_reduction_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::bit_reduction_dsp_fx_module;
using bits_row = fx_pair_row<bit_reduction_dsp_fx_module>;

constexpr uint32_t bits_display_style = 0x100040;
constexpr float bits_depth_curve = -1.0f; // "slower 2x", as the knob's square
constexpr float bits_rate_curve = -3.0f;  // "slower 4x", as the knob's fourth power
constexpr uint32_t bits_option_style = 0x10;

std::vector<bits_row> bit_reduction_rows(bool first_part) {
    using V = bit_reduction_module_edit_view;
    using M = bit_reduction_dsp_fx_module;
    const auto set_bits = [](M& m, float x) { m.set_bit_reduction_normalized(x); };
    const auto bits = [](const M& m) { return (double(m.get_bits()) - 2.0) / 22.0; };
    const auto set_rate = [](M& m, float x) { m.set_resample_rate_normalized(x); };
    const auto rate = [](const M& m) { return (double(m.get_resample_rate()) - 100.0) / 44000.0; };
    const auto set_drive = [](M& m, float x) { m.set_output_drive_normalized(x); };
    const auto drive = [](const M& m) { return double(m.get_output_drive()) / 48.0; };
    std::vector<bits_row> rows;
    if (first_part) {
        rows = {
            fx_display_row<M>(V::tag_bits_display, CRect(18, 35, 72, 46), 0, 22, 2, 220, 1.0f,
                              VST::Controls::format_bits, set_bits, bits, bits_depth_curve),
            fx_knob_row<M>(V::tag_bits_knob, CPoint(25, 51), 0, 220, 1.0f, 2, set_bits, bits, bits_depth_curve),
            fx_display_row<M>(V::tag_rate_display, CRect(90, 35, 144, 46), 1, 44000, 100, 44000, 1.0f,
                              VST::Controls::format_hertz, set_rate, rate, bits_rate_curve),
            fx_knob_row<M>(V::tag_rate_knob, CPoint(97, 51), 1, 44000, 1.0f, 4, set_rate, rate, bits_rate_curve),
        };
    } else {
        rows = {
            fx_display_row<M>(V::tag_drive_display, CRect(234, 35, 288, 46), 2, 48, 0, 480, 0.0f,
                              VST::Controls::format_decibel, set_drive, drive),
            fx_knob_row<M>(V::tag_drive_knob, CPoint(241, 51), 2, 480, 0.0f, 1, set_drive, drive),
        };
    }
    for (bits_row& r : rows) r.display_style = bits_display_style;
    return rows;
}

} // namespace

module_fx_edit_view* bit_reduction_module_edit_view::create(const fx_view_args& args) {
    auto* bits = dynamic_cast<bit_reduction_dsp_fx_module*>(args.module);
    return bits ? new bit_reduction_module_edit_view(args, *bits) : nullptr;
}

bit_reduction_module_edit_view::bit_reduction_module_edit_view(const fx_view_args& args,
                                                               bit_reduction_dsp_fx_module& bits)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&bits) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Bit Reduction", effect_type));
    const auto adopt = [this](auto* c) { return add_control(c); };
    pairs.build(*this, looks, bit_reduction_rows(true), adopt);
    option_button = add_control(new VST::Controls::CVSTOnOffButton(CRect(161, 27, 217, 41), this, tag_option_button,
                                                                   args.header, nullptr, bits_option_style,
                                                                   option_look, 14, true));
    option_button->setDefaultValue(1.0f);
    pairs.build(*this, looks, bit_reduction_rows(false), adopt);
    update_visibility();
    update_controls();
}

void bit_reduction_module_edit_view::update_visibility() {
    pairs.set_visible(is_open());
    option_button->setVisible(is_open());
}

void bit_reduction_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
    const bool no_interpolation = (module->get_options() & bit_reduction_dsp_fx_module::option_no_interpolation) != 0;
    option_button->setValue(no_interpolation ? 1.0f : 0.0f);
}

void bit_reduction_module_edit_view::control_changed(platform::gui::CControl* control) {
    if (pairs.handle(
            *module, control, [this] { update_controls(); },
            [this](int32_t index, float value) { send_parameter_change(index, value); }))
        return;
    if (control->getTag() != tag_option_button) return;
    // Only exactly 1.0 sets the bit; nothing is sent, the option is no parameter.
    const int32_t options = module->get_options();
    const int32_t bit = int32_t(bit_reduction_dsp_fx_module::option_no_interpolation);
    module->set_options(control->getValue() == 1.0f ? (options | bit) : (options & ~bit));
    update_controls();
}

} // namespace VST::quendel
