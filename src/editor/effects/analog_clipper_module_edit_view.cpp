#include "editor/effects/analog_clipper_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::analog_clipper_dsp_fx_module;
using clipper_row = fx_pair_row<analog_clipper_dsp_fx_module>;

constexpr float clipper_threshold_curve = 2.0f;  // "faster 3x": its knob shows the cube
constexpr float clipper_frequency_curve = -2.0f; // "slower 3x", as its knob's cube root
constexpr CPoint clipper_sync_look{349, 1568};
constexpr uint32_t clipper_sync_style = 0x40000000;

// The module's value classes are its shared fields; the readback is its parameter's.
template <int32_t Index>
double clipper_view_get(const analog_clipper_dsp_fx_module& m) {
    return double(m.get_parameter(Index));
}

std::vector<clipper_row> clipper_view_rows(bool displays) {
    using V = analog_clipper_module_edit_view;
    using M = analog_clipper_dsp_fx_module;
    using namespace VST::Controls;
    const auto set_threshold = [](M& m, float x) { m.threshold.set_normalized(x); };
    const auto set_gain = [](M& m, float x) { m.gain.set_normalized(x); };
    const auto set_amount = [](M& m, float x) { m.amount.set_normalized(x); };
    const auto set_frequency = [](M& m, float x) { m.frequency.set_normalized(x); };
    const auto set_output = [](M& m, float x) { m.set_output_gain_normalized(x); };
    // -20 dB and 8 Hz, where a new clipper starts.
    const float threshold_default = 22.0f / 42.0f;
    if (displays)
        return {
            fx_display_row<M>(V::tag_threshold_display, CRect(6, 35, 60, 46), 0, 42, -42, 420, threshold_default,
                              format_decibel, set_threshold, clipper_view_get<0>, clipper_threshold_curve),
            fx_display_row<M>(V::tag_gain_display, CRect(66, 35, 120, 46), 1, 12, 0, 120, 0.75f, format_decibel,
                              set_gain, clipper_view_get<1>),
            fx_display_row<M>(V::tag_amount_display, CRect(126, 35, 180, 46), 2, 90, 0, 900, 1.0f,
                              format_percent_one_decimal, set_amount, clipper_view_get<2>),
            fx_display_row<M>(V::tag_frequency_display, CRect(186, 35, 240, 46), 3, 10, 0, 1000, 0.8f,
                              format_hertz_two_decimals, set_frequency, clipper_view_get<3>, clipper_frequency_curve),
        };
    return {
        fx_display_row<M>(V::tag_output_display, CRect(246, 35, 300, 46), 4, 48, -24, 480, 0.5f, format_decibel,
                          set_output, clipper_view_get<4>),
        fx_knob_row<M>(V::tag_threshold_knob, CPoint(13, 51), 0, 420, threshold_default, 1.0 / 3.0, set_threshold,
                       clipper_view_get<0>, clipper_threshold_curve),
        fx_knob_row<M>(V::tag_gain_knob, CPoint(73, 51), 1, 120, 0.75f, 1, set_gain, clipper_view_get<1>),
        fx_knob_row<M>(V::tag_amount_knob, CPoint(133, 51), 2, 900, 1.0f, 1, set_amount, clipper_view_get<2>),
        fx_knob_row<M>(V::tag_frequency_knob, CPoint(193, 51), 3, 1000, 0.8f, 3, set_frequency, clipper_view_get<3>,
                       clipper_frequency_curve),
    };
}

} // namespace

module_fx_edit_view* analog_clipper_module_edit_view::create(const fx_view_args& args) {
    auto* clipper = dynamic_cast<analog_clipper_dsp_fx_module*>(args.module);
    return clipper ? new analog_clipper_module_edit_view(args, *clipper) : nullptr;
}

analog_clipper_module_edit_view::analog_clipper_module_edit_view(const fx_view_args& args,
                                                                 analog_clipper_dsp_fx_module& clipper)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&clipper) {
    const filter_view_looks looks = filter_looks_of(args);
    const auto adopt = [this](auto* c) { return add_control(c); };
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Time Clipper", effect_type));
    pairs.build(*this, looks, clipper_view_rows(true), adopt);
    const automation_item speed = control_address(*this, 6, 0.0f);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(engine, args.preset_context, speed, default_note_value, false));
    tempo_menu = add_control(make_menu_control(*this, looks, CRect(186, 35, 240, 46), tag_tempo_menu, notes.get(), speed));
    sync_button = add_control(new automation_on_off_button(
        CRect(245, 64, 301, 78), this, tag_sync_button, engine, VST::Controls::menu_ref(automation_menu), CPoint(),
        control_address(*this, 5, 0.0f), args.header, nullptr, clipper_sync_style, clipper_sync_look, 14, true,
        menu_flag != 0, false));
    sync_button->setDefaultValue(0.0f);
    pairs.build(*this, looks, clipper_view_rows(false), adopt);
    update_controls();
}

bool analog_clipper_module_edit_view::synced() const {
    return (module->option_word.load() & analog_clipper_dsp_fx_module::option_sync) != 0;
}

void analog_clipper_module_edit_view::update_visibility() {
    const bool open = is_open();
    const bool tempo = synced();
    bool changed = false;
    const auto show = [&changed](VST::Controls::CVSTControl* c, bool visible) {
        if (c->isVisible() == visible) return;
        c->setVisible(visible);
        changed = true;
    };
    for (VST::Controls::CVSTControl* c : pairs.controls()) show(c, open);
    show(sync_button, open);
    show(tempo_menu, open && tempo);
    show(pairs.control(tag_frequency_display), open && !tempo);
    show(pairs.control(tag_frequency_knob), open && !tempo);
    if (changed) setDirty(true);
}

void analog_clipper_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
    sync_button->setValue(synced() ? 1.0f : 0.0f);
    update_visibility();
}

void analog_clipper_module_edit_view::control_changed(platform::gui::CControl* control) {
    if (pairs.handle(
            *module, control, [this] { update_controls(); },
            [this](int32_t index, float value) { send_parameter_change(index, value); }))
        return;
    switch (control->getTag()) {
    case tag_tempo_menu:
        // The menu wrote the speed through its own address.
        update_controls();
        return;
    case tag_sync_button:
        module->option_word.set_bits(analog_clipper_dsp_fx_module::option_sync, control->getValue() == 1.0f);
        update_controls();
        send_parameter_change(5, synced() ? 1.0f : 0.0f);
        return;
    default: return;
    }
}

} // namespace VST::quendel
