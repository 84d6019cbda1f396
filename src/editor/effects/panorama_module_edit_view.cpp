#include "editor/effects/panorama_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::panorama_dsp_fx_module;
using panorama_row = fx_pair_row<panorama_dsp_fx_module>;

constexpr CPoint panorama_sync_look{349, 1568};
constexpr float panorama_frequency_curve = -2.0f; // "slower 3x", as the knob's cube

panorama_row panorama_view_row(int32_t tag, panorama_row::kind_t kind, CRect rect, int32_t parameter, double steps,
                               double coarse, double scale, double offset, float default_value,
                               VST::Controls::string_convert format, void (*set)(panorama_dsp_fx_module&, float),
                               double (*get)(const panorama_dsp_fx_module&)) {
    panorama_row r;
    r.tag = tag;
    r.kind = kind;
    r.rect = rect;
    r.parameter = parameter;
    r.steps = steps;
    r.coarse_steps = coarse;
    r.scale = scale;
    r.offset = offset;
    r.default_value = default_value;
    r.format = format;
    r.set = set;
    r.get = get;
    return r;
}

std::vector<panorama_row> panorama_view_rows() {
    using V = panorama_module_edit_view;
    using VST::Controls::format_hertz_two_decimals;
    using VST::Controls::format_pan;
    using VST::Controls::format_percent_one_decimal;
    constexpr auto display = panorama_row::display;
    constexpr auto knob = panorama_row::knob;
    const auto set_balance = [](panorama_dsp_fx_module& m, float x) { m.set_balance(x); };
    const auto balance = [](const panorama_dsp_fx_module& m) { return (double(m.get_balance()) + 100.0) * 0.005; };
    const auto set_spread = [](panorama_dsp_fx_module& m, float x) { m.set_spread_normalized(x); };
    const auto spread = [](const panorama_dsp_fx_module& m) { return double(m.get_spread()) * 0.01; };
    const auto set_amount = [](panorama_dsp_fx_module& m, float x) { m.set_amount_normalized(x); };
    const auto amount = [](const panorama_dsp_fx_module& m) { return double(m.get_amount()) * 0.01; };
    const auto set_frequency = [](panorama_dsp_fx_module& m, float x) { m.set_frequency_normalized(x); };
    const auto frequency = [](const panorama_dsp_fx_module& m) { return double(m.get_frequency()) * 0.1; };
    std::vector<panorama_row> rows{
        panorama_view_row(V::tag_balance_display, display, CRect(6, 35, 60, 46), 0, 200, 1, 200, -100, 0.5f,
                          format_pan, set_balance, balance),
        panorama_view_row(V::tag_spread_display, display, CRect(66, 35, 120, 46), 1, 1000, 10, 100, 0, 1.0f,
                          format_percent_one_decimal, set_spread, spread),
        panorama_view_row(V::tag_amount_display, display, CRect(126, 35, 180, 46), 2, 1000, 10, 100, 0, 0.0f,
                          format_percent_one_decimal, set_amount, amount),
        panorama_view_row(V::tag_frequency_display, display, CRect(186, 35, 240, 46), 3, 1000, 10, 10, 0, 0.1f,
                          format_hertz_two_decimals, set_frequency, frequency),
        panorama_view_row(V::tag_balance_knob, knob, CRect(13, 51, 53, 91), 0, 200, 10, 1, 0, 0.5f, nullptr,
                          set_balance, balance),
        panorama_view_row(V::tag_spread_knob, knob, CRect(73, 51, 113, 91), 1, 1000, 10, 1, 0, 1.0f, nullptr,
                          set_spread, spread),
        panorama_view_row(V::tag_amount_knob, knob, CRect(133, 51, 173, 91), 2, 1000, 10, 1, 0, 0.0f, nullptr,
                          set_amount, amount),
        panorama_view_row(V::tag_frequency_knob, knob, CRect(193, 51, 233, 91), 3, 1000, 10, 1, 0, 0.1f, nullptr,
                          set_frequency, frequency),
    };
    rows[3].curve = panorama_frequency_curve;
    rows[7].curve = panorama_frequency_curve;
    rows[7].taper = 3;
    return rows;
}

} // namespace

module_fx_edit_view* panorama_module_edit_view::create(const fx_view_args& args) {
    auto* panorama = dynamic_cast<panorama_dsp_fx_module*>(args.module);
    return panorama ? new panorama_module_edit_view(args, *panorama) : nullptr;
}

panorama_module_edit_view::panorama_module_edit_view(const fx_view_args& args, panorama_dsp_fx_module& panorama)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&panorama) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Panorama", effect_type));
    pairs.build(*this, looks, panorama_view_rows(), [this](auto* c) { return add_control(c); });
    const automation_item speed = control_address(*this, 4, 0.0f);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(engine, args.preset_context, speed, default_note_position, false));
    tempo_menu = add_control(make_menu_control(*this, looks, CRect(186, 35, 240, 46), tag_tempo_menu, notes.get(), speed));
    sync_button = add_control(new VST::Controls::CVSTOnOffButton(CRect(245, 27, 301, 41), this, tag_sync_button,
                                                                 args.header, nullptr, 0, panorama_sync_look, 14,
                                                                 true));
    update_controls();
}

bool panorama_module_edit_view::synced() const {
    return (module->get_sync_flags() & panorama_dsp_fx_module::sync_tempo) != 0;
}

void panorama_module_edit_view::update_visibility() {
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

void panorama_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
    sync_button->setValue(synced() ? 1.0f : 0.0f);
    // A preset, a program change or a script may have switched the sync.
    update_visibility();
}

void panorama_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    const bool stereo = module->get_channel_info().get_channel_count() == 2;
    if (bypass_button->isEnabled() == stereo) return;
    bypass_button->setEnabled(stereo);
    bypass_button->setDirty(true);
}

void panorama_module_edit_view::control_changed(platform::gui::CControl* control) {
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
        module->set_tempo_sync(control->getValue() == 1.0f);
        update_controls();
        return;
    default: return;
    }
}

} // namespace VST::quendel
