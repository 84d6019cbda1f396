#include "editor/effects/lfe_filter_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/effects/delay_view_rows.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

namespace {

// Every slope the module reaches: one to six, ten and twelve sections.
constexpr int32_t crossover_slope_limit = 11;
// The downmix switch's frames in the header sheet.
constexpr CPoint crossover_downmix_look{1, 1557};

double crossover_frequency_position(const dsp::sampler::crossover_filter_dsp_fx_module& m) {
    return frequency_position(double(m.get_frequency()), 10.0, 300.0);
}
double crossover_volume_position(const dsp::sampler::crossover_filter_dsp_fx_module& m) {
    return (double(m.get_volume_db()) + 24.0) / 48.0;
}

} // namespace

module_fx_edit_view* lfe_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::lfe_filter_dsp_fx_module*>(args.module);
    return filter ? new lfe_filter_module_edit_view(args, *filter) : nullptr;
}

module_fx_edit_view* satellites_filter_module_edit_view::create(const fx_view_args& args) {
    auto* filter = dynamic_cast<dsp::sampler::satellites_filter_dsp_fx_module*>(args.module);
    return filter ? new satellites_filter_module_edit_view(args, *filter) : nullptr;
}

crossover_filter_module_edit_view::crossover_filter_module_edit_view(
    const fx_view_args& args, dsp::sampler::crossover_filter_dsp_fx_module& filter, const char* preset_folder,
    int32_t category, bool with_downmix)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&filter) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_fx_preset_control(*this, args, preset_folder, category));

    display_form f;
    f.rect = CRect(126, 40, 180, 51);
    f.tag = tag_frequency;
    f.parameter = 0;
    f.scale = 290;
    f.offset = 10;
    f.steps = 290;
    f.drag_multiple = 1;
    f.format = VST::Controls::format_hertz;
    frequency = add_control(make_value_display(*this, looks, f));

    memory::intrusive_ptr<filter_slope_menu_ex> slopes(
        new filter_slope_menu_ex(engine, args.preset_context, control_address(*this, 2), 0, crossover_slope_limit));
    slope_menu = add_control(
        make_menu_control(*this, looks, CRect(36, 40, 90, 51), tag_slope, slopes.get(), control_address(*this, 2)));
    // Until the menu first reads its parameter.
    slope_menu->text = "6 dB";

    display_form v;
    v.rect = CRect(216, 40, 270, 51);
    v.tag = tag_volume;
    v.parameter = 1;
    v.scale = 48;
    v.offset = -24;
    v.steps = 480;
    v.format = VST::Controls::format_decibel;
    volume = add_control(make_value_display(*this, looks, v));

    if (with_downmix)
        downmix = add_control(make_plain_switch(*this, CRect(184, 2, 242, 16), tag_downmix, crossover_downmix_look));

    show_controls();
    frequency->setDefaultValue(frequency_default);
    volume->setDefaultValue(0.5f);
    update_controls();
}

void crossover_filter_module_edit_view::show_controls() {
    const bool open = is_open();
    VST::Controls::CVSTControl* const own[] = {frequency, slope_menu, volume};
    for (VST::Controls::CVSTControl* c : own) c->setVisible(open);
}

void crossover_filter_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    frequency->setValue(unit(crossover_frequency_position(*module)));
    volume->setValue(unit(crossover_volume_position(*module)));
    if (downmix)
        downmix->setValue((module->get_mode() & dsp::sampler::crossover_filter_dsp_fx_module::mode_downmix) != 0 ? 1.0f
                                                                                                                 : 0.0f);
}

void crossover_filter_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const float v = fx_control_input(control->getValue());
    switch (tag) {
    case tag_frequency:
        module->set_parameter(0, v);
        update_controls();
        send_parameter_change(0, unit(crossover_frequency_position(*module)));
        return;
    case tag_volume:
        // The module's volume setter makes the new gain the smoother's target.
        module->set_parameter(1, v);
        update_controls();
        send_parameter_change(1, unit(crossover_volume_position(*module)));
        return;
    case tag_downmix: {
        const uint32_t bit = dsp::sampler::crossover_filter_dsp_fx_module::mode_downmix;
        const uint32_t mode = module->get_mode();
        module->set_mode(control->getValue() == 1.0f ? (mode | bit) : (mode & ~bit));
        return;
    }
    default: return; // the slope menu writes its parameter itself
    }
}

} // namespace VST::quendel
