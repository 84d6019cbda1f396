#include "editor/effects/six_band_parametric_eq_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using kind = eq_display_kind;
constexpr int32_t six_band_output = eq_display_row::output_band;

// Bands 1 to 4 in columns of frequency, gain and bandwidth, the shelves below (the hi shelf
// above the low shelf), the output gain at the right.
constexpr eq_display_row six_band_displays[] = {
    {11, kind::frequency, {18, 35, 72, 46}, 0, 0, 200},
    {12, kind::gain, {18, 49, 72, 60}, 0, 1},
    {13, kind::bandwidth, {18, 63, 72, 74}, 0, 2},
    {14, kind::frequency, {90, 35, 144, 46}, 1, 3, 500},
    {15, kind::gain, {90, 49, 144, 60}, 1, 4},
    {16, kind::bandwidth, {90, 63, 144, 74}, 1, 5},
    {17, kind::frequency, {162, 35, 216, 46}, 2, 6, 1200},
    {18, kind::gain, {162, 49, 216, 60}, 2, 7},
    {19, kind::bandwidth, {162, 63, 216, 74}, 2, 8},
    {20, kind::frequency, {234, 35, 288, 46}, 3, 9, 4500},
    {21, kind::gain, {234, 49, 288, 60}, 3, 10},
    {22, kind::bandwidth, {234, 63, 288, 74}, 3, 11},
    {23, kind::frequency, {90, 102, 144, 114}, 4, 12, 60},
    {24, kind::gain, {162, 102, 216, 114}, 4, 13},
    {26, kind::frequency, {90, 82, 144, 94}, 5, 15, 12000},
    {27, kind::gain, {162, 82, 216, 94}, 5, 16},
    {41, kind::gain, {234, 99, 288, 110}, six_band_output, 18, 0, {-3, -1}},
};

// The switches of bands 1 to 4, the low shelf and the hi shelf (tags 31 to 36).
constexpr CRect six_band_buttons[] = {{20, 23, 29, 32}, {92, 23, 101, 32},  {164, 23, 173, 32},
                                      {236, 23, 245, 32}, {20, 103, 29, 112}, {20, 83, 29, 92}};

} // namespace

module_fx_edit_view* six_band_parametric_eq_module_edit_view::create(const fx_view_args& args) {
    auto* eq = dynamic_cast<dsp::sampler::six_band_parametric_eq_dsp_fx_module*>(args.module);
    return eq ? new six_band_parametric_eq_module_edit_view(args, *eq) : nullptr;
}

six_band_parametric_eq_module_edit_view::six_band_parametric_eq_module_edit_view(
    const fx_view_args& args, dsp::sampler::six_band_parametric_eq_dsp_fx_module& eq)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&eq) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/6 Band Parametric EQ",
                                                        effect_type));
    for (std::size_t b = 0; b < band_count; ++b)
        buttons[b] = add_control(make_band_button(*this, six_band_buttons[b], tag_first_button + int32_t(b), b >= 4));
    for (std::size_t i = 0; i < displays.size(); ++i)
        displays[i] = add_control(make_eq_display(*this, looks, six_band_displays[i]));
    show_controls();
    set_default_values();
    update_controls();
}

void six_band_parametric_eq_module_edit_view::show_controls() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c : buttons) c->setVisible(open);
    for (VST::Controls::CVSTControl* c : displays) c->setVisible(open);
}

void six_band_parametric_eq_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setDefaultValue(eq_row_default(six_band_displays[i]));
}

void six_band_parametric_eq_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const auto bands = module->get_bands();
    for (std::size_t b = 0; b < band_count; ++b) buttons[b]->setValue(bands[b].is_on() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setValue(eq_row_value(*module, six_band_displays[i]));
}

void six_band_parametric_eq_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    if (tag >= tag_first_button && tag < tag_first_button + int32_t(band_count)) {
        // Only the band's on bit; no event, no changed byte.
        module->get_bands()[std::size_t(tag - tag_first_button)].set_on(v == 1.0f);
        return;
    }
    for (const eq_display_row& row : six_band_displays) {
        if (row.tag != tag) continue;
        eq_row_apply(*module, row, v);
        send_parameter_change(row.parameter, eq_row_value(*module, row));
        return;
    }
}

} // namespace VST::quendel
