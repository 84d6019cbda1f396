#include "editor/effects/four_band_parametric_eq_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/vu_meter.h"

namespace VST::quendel {

namespace {

using kind = eq_display_kind;

// The low shelf in the left column, bands 1 and 2 in the middle, the hi shelf at the right.
constexpr eq_display_row four_band_displays[] = {
    {11, kind::frequency, {90, 35, 144, 46}, 0, 0, 500},
    {12, kind::gain, {90, 49, 144, 60}, 0, 1},
    {13, kind::bandwidth, {90, 63, 144, 74}, 0, 2},
    {14, kind::frequency, {162, 35, 216, 46}, 1, 3, 4500},
    {15, kind::gain, {162, 49, 216, 60}, 1, 4},
    {16, kind::bandwidth, {162, 63, 216, 74}, 1, 5},
    {23, kind::frequency, {18, 35, 72, 46}, 2, 6, 60},
    {24, kind::gain, {18, 49, 72, 60}, 2, 7},
    {26, kind::frequency, {234, 35, 288, 46}, 3, 9, 12000},
    {27, kind::gain, {234, 49, 288, 60}, 3, 10},
    {41, kind::gain, {234, 86, 288, 98}, eq_display_row::output_band, 12, 0, {-3, -1}},
};

struct four_band_button {
    int32_t tag;
    CRect rect;
    bool shelf;
};
constexpr four_band_button four_band_buttons[] = {
    {31, {92, 23, 101, 32}, false}, {32, {164, 23, 173, 32}, false},
    {35, {20, 23, 29, 32}, true},   {36, {236, 23, 245, 32}, true}};

constexpr CRect four_band_level_bar{77, 85, 229, 99};

} // namespace

module_fx_edit_view* four_band_parametric_eq_module_edit_view::create(const fx_view_args& args) {
    auto* eq = dynamic_cast<dsp::sampler::four_band_parametric_eq_dsp_fx_module*>(args.module);
    return eq ? new four_band_parametric_eq_module_edit_view(args, *eq) : nullptr;
}

four_band_parametric_eq_module_edit_view::four_band_parametric_eq_module_edit_view(
    const fx_view_args& args, dsp::sampler::four_band_parametric_eq_dsp_fx_module& eq)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&eq) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, "com.files.main/presets/4 Band Parametric EQ",
                                                        effect_type));
    for (std::size_t b = 0; b < band_count; ++b)
        buttons[b] = add_control(
            make_band_button(*this, four_band_buttons[b].rect, four_band_buttons[b].tag, four_band_buttons[b].shelf));
    for (std::size_t i = 0; i < displays.size(); ++i)
        displays[i] = add_control(make_eq_display(*this, looks, four_band_displays[i]));
    // Horizontal (style 1), lit one segment per pixel, 1000 steps over 0..1.
    level_bar = add_control(new VST::Controls::vu_meter_edit(four_band_level_bar, tag_level_bar, get_header_bitmap(),
                                                             level_bar_look, level_bar_frame_height, 1.0f, 0.0f, 1,
                                                             VST::Controls::meter_style::horizontal, this));
    level_bar->value_scale = 1000;
    show_controls();
    set_default_values();
    update_controls();
}

void four_band_parametric_eq_module_edit_view::show_controls() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c : buttons) c->setVisible(open);
    for (VST::Controls::CVSTControl* c : displays) c->setVisible(open);
    level_bar->setVisible(open);
}

void four_band_parametric_eq_module_edit_view::set_default_values() {
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setDefaultValue(eq_row_default(four_band_displays[i]));
    level_bar->setDefaultValue(eq_gain_default);
}

void four_band_parametric_eq_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const auto bands = module->get_bands();
    for (std::size_t b = 0; b < band_count; ++b) buttons[b]->setValue(bands[b].is_on() ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < displays.size(); ++i) displays[i]->setValue(eq_row_value(*module, four_band_displays[i]));
    level_bar->setValue(eq_output_value(*module));
}

void four_band_parametric_eq_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    for (std::size_t b = 0; b < band_count; ++b) {
        if (four_band_buttons[b].tag != tag) continue;
        // Only the band's on bit; no event, no changed byte.
        module->get_bands()[b].set_on(v == 1.0f);
        return;
    }
    if (tag == tag_output_gain || tag == tag_level_bar) {
        module->set_output_gain_normalized(v);
        update_controls();
        send_parameter_change(12, eq_output_value(*module));
        return;
    }
    for (const eq_display_row& row : four_band_displays) {
        if (row.tag != tag) continue;
        eq_row_apply(*module, row, v);
        send_parameter_change(row.parameter, eq_row_value(*module, row));
        return;
    }
}

} // namespace VST::quendel
