#include "editor/effects/vintage_eq_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using kind = eq_display_kind;

// Gain comes before frequency here, in the parameters too.
constexpr eq_display_row vintage_displays[] = {
    {11, kind::gain, {18, 35, 72, 46}, 0, 0},
    {12, kind::frequency, {18, 111, 72, 122}, 0, 1, 60},
    {13, kind::gain, {90, 35, 144, 46}, 1, 2},
    {14, kind::frequency, {90, 111, 144, 122}, 1, 3, 4500},
    {15, kind::gain, {162, 35, 216, 46}, 2, 4},
    {16, kind::frequency, {162, 111, 216, 122}, 2, 5, 12000},
};
constexpr eq_display_row vintage_output{41, kind::gain, {234, 35, 288, 46}, eq_display_row::output_band, 6};
constexpr CPoint vintage_knobs[] = {{25, 51}, {97, 51}, {169, 51}};
constexpr CPoint vintage_output_knob{241, 51};

} // namespace

module_fx_edit_view* vintage_eq_module_edit_view::create(const fx_view_args& args) {
    auto* eq = dynamic_cast<dsp::sampler::vintage_eq_dsp_fx_module*>(args.module);
    return eq ? new vintage_eq_module_edit_view(args, *eq) : nullptr;
}

vintage_eq_module_edit_view::vintage_eq_module_edit_view(const fx_view_args& args,
                                                         dsp::sampler::vintage_eq_dsp_fx_module& eq)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&eq) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/Vintage 3 band EQ",
                                                        effect_type));
    for (std::size_t i = 0; i < displays.size(); ++i)
        displays[i] = add_control(make_eq_display(*this, looks, vintage_displays[i]));
    for (std::size_t b = 0; b < band_count; ++b)
        knobs[b] = add_control(make_knob(
            *this, looks, {vintage_knobs[b], tag_first_knob + int32_t(b), 2 * int32_t(b), knob_steps, std::nullopt}));
    output_display = add_control(make_eq_display(*this, looks, vintage_output));
    output_knob = add_control(
        make_knob(*this, looks, {vintage_output_knob, tag_output_knob, vintage_output.parameter, knob_steps, std::nullopt}));
    show_controls();
    set_default_values();
    update_controls();
}

void vintage_eq_module_edit_view::show_controls() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c : displays) c->setVisible(open);
    for (VST::Controls::CVSTControl* c : knobs) c->setVisible(open);
    output_display->setVisible(open);
    output_knob->setVisible(open);
}

void vintage_eq_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setDefaultValue(eq_row_default(vintage_displays[i]));
    for (automation_knob* k : knobs) k->setDefaultValue(eq_gain_default);
    output_display->setDefaultValue(eq_gain_default);
    output_knob->setDefaultValue(eq_gain_default);
}

void vintage_eq_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setValue(eq_row_value(*module, vintage_displays[i]));
    // A knob mirrors its band's gain display.
    for (std::size_t b = 0; b < band_count; ++b) knobs[b]->setValue(displays[2 * b]->getValue());
    const float output = eq_output_value(*module);
    output_display->setValue(output);
    output_knob->setValue(output);
}

void vintage_eq_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const eq_display_row* row = nullptr;
    if (tag == tag_output_gain || tag == tag_output_knob) {
        row = &vintage_output;
    } else if (tag >= tag_first_knob && tag < tag_first_knob + int32_t(band_count)) {
        row = &vintage_displays[2 * std::size_t(tag - tag_first_knob)];
    } else {
        for (const eq_display_row& r : vintage_displays)
            if (r.tag == tag) row = &r;
    }
    if (!row) return;
    eq_row_apply(*module, *row, control->getValue());
    update_controls();
    // Sent even when the 0.1 dB step left the gain as it was.
    send_parameter_change(row->parameter, eq_row_value(*module, *row));
}

} // namespace VST::quendel
