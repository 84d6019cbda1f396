#include "editor/effects/reverb_two_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/buttons.h"

namespace VST::quendel {

namespace {

using dsp::sampler::reverb_two_dsp_fx_module;
using reverb_two_row = fx_pair_row<reverb_two_dsp_fx_module>;

std::vector<reverb_two_row> reverb_two_lower_rows() {
    using namespace VST::Controls;
    using M = reverb_two_dsp_fx_module;
    const auto level = [](const M& m) { return (double(m.get_reflection_level().get_db()) + 120.0) / 120.0; };
    const auto spread = [](const M& m) { return double(m.get_reflection_spread()) * 0.01; };
    const auto pre_delay = [](const M& m) {
        const auto& p = m.get_reflection_pre_delay();
        return (double(p.get_ms()) - p.get_minimum()) / (double(p.get_maximum()) - p.get_minimum());
    };
    const auto frequency = [](const M& m) { return double(m.get_chorus_frequency()); };
    const auto depth = [](const M& m) { return double(m.get_chorus_depth()) * 0.01; };
    return {
        fx_display_row<M>(32, CRect(6, 155, 60, 166), 6, 120, -120, 1200, 0.95f, format_decibel,
                          [](M& m, float x) { m.set_reflection_level_normalized(x); }, level),
        fx_display_row<M>(33, CRect(66, 155, 120, 166), 7, 100, 0, 1000, 1.0f, format_percent_one_decimal,
                          [](M& m, float x) { m.set_reflection_spread_normalized(x); }, spread),
        fx_display_row<M>(34, CRect(126, 155, 180, 166), 8, 300, 0, 3000, 0.0f, format_time,
                          [](M& m, float x) { m.set_reflection_pre_delay_normalized(x); }, pre_delay),
        fx_display_row<M>(35, CRect(186, 155, 240, 166), 9, 1, 0, 100, 0.5f, format_hertz_two_decimals,
                          [](M& m, float x) { m.set_chorus_frequency_normalized(x); }, frequency),
        fx_display_row<M>(36, CRect(246, 155, 300, 166), 10, 100, 0, 1000, 0.5f, format_percent_one_decimal,
                          [](M& m, float x) { m.set_chorus_depth_normalized(x); }, depth),
    };
}

} // namespace

module_fx_edit_view* reverb_two_module_edit_view::create(const fx_view_args& args) {
    auto* reverb = dynamic_cast<reverb_two_dsp_fx_module*>(args.module);
    return reverb ? new reverb_two_module_edit_view(args, *reverb) : nullptr;
}

reverb_two_module_edit_view::reverb_two_module_edit_view(const fx_view_args& args, reverb_two_dsp_fx_module& reverb)
    : fx_paired_view(args, reverb, open_height_pixels) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Reverb Two", effect_type));
    const automation_item model = control_address(*this, 11, 0.0f);
    memory::intrusive_ptr<reverb_model_menu_ex> models(new reverb_model_menu_ex(engine, args.preset_context, model, 0));
    add_menu(make_menu_control(*this, looks, CRect(125, 21, 241, 35), tag_model_menu, models.get(), model,
                               CPoint(238, 172), CPoint(238, 186)));
    // Here the size display keeps the linear curve; its knob has "slower 3x".
    add_rows(reverb_upper_rows<reverb_two_dsp_fx_module>(178, 177, 0.0f));
    const automation_item early = control_address(*this, 12, 0.0f);
    memory::intrusive_ptr<early_reflection_model_menu_ex> reflections(
        new early_reflection_model_menu_ex(engine, args.preset_context, early, 0));
    add_menu(make_menu_control(*this, looks, CRect(96, 121, 181, 135), tag_reflection_menu, reflections.get(), early,
                               CPoint(1, 577), CPoint(1, 591)));
    add_rows(reverb_two_lower_rows());
    const auto on_off = [this, &args](CRect rect, int32_t tag) {
        auto* b = add_control(new VST::Controls::CVSTOnOffButton(rect, this, tag, args.header, nullptr, 0x40,
                                                                  CPoint(315, 30), 9, true));
        b->setDefaultValue(0.0f);
        visibility.add(b, fx_shown::open);
        return b;
    };
    reflections_switch = on_off(CRect(7, 123, 16, 132), tag_reflections_switch);
    chorus_switch = on_off(CRect(222, 123, 231, 132), tag_chorus_switch);
    show_when({tag_spread_display, tag_spread_knob, tag_reflection_spread}, fx_shown::stereo);
    reverb_step_hf_cut(pairs.control(tag_hf_cut_display));
    finish();
}

void reverb_two_module_edit_view::update_controls() {
    const uint32_t word = module->get_switches();
    if (reflections_switch)
        reflections_switch->setValue((word & reverb_two_dsp_fx_module::switch_reflections) != 0 ? 1.0f : 0.0f);
    if (chorus_switch) chorus_switch->setValue((word & reverb_two_dsp_fx_module::switch_chorus) != 0 ? 1.0f : 0.0f);
    fx_paired_view::update_controls();
}

void reverb_two_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t t = control->getTag();
    if (t != tag_reflections_switch && t != tag_chorus_switch) return fx_paired_view::control_changed(control);
    // The switch word alone: no parameter, no rebuild of the network.
    const uint32_t bit = t == tag_reflections_switch ? reverb_two_dsp_fx_module::switch_reflections
                                                     : reverb_two_dsp_fx_module::switch_chorus;
    const uint32_t word = module->get_switches();
    module->set_switches(control->getValue() == 1.0f ? (word | bit) : (word & ~bit));
    update_controls();
}

} // namespace VST::quendel
