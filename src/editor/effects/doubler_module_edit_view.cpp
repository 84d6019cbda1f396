#include "editor/effects/doubler_module_edit_view.h"

#include "controls/buttons.h"

namespace VST::quendel {

namespace {

using dsp::sampler::doubler_dsp_fx_module;
using doubler_row = fx_pair_row<doubler_dsp_fx_module>;

constexpr float doubler_delay_range_ms = 5000.0f;

void doubler_set_delay(doubler_dsp_fx_module& m, float x) {
    m.set_delay_normalized(x);
    m.set_delay_changed();
}
double doubler_get_delay(const doubler_dsp_fx_module& m) {
    return double(m.get_delay_ms() / doubler_delay_range_ms);
}
void doubler_set_panorama(doubler_dsp_fx_module& m, float x) {
    m.set_panorama(x);
}
double doubler_get_panorama(const doubler_dsp_fx_module& m) {
    return (double(m.get_panorama()) + 100.0) * 0.005;
}
void doubler_set_mix(doubler_dsp_fx_module& m, float x) {
    m.set_mix(x);
}
double doubler_get_mix(const doubler_dsp_fx_module& m) {
    return double(m.get_mix()) * 0.01;
}

void doubler_set_bit(doubler_dsp_fx_module& m, uint32_t bit, bool on) {
    m.set_mode(on ? (m.get_mode() | bit) : (m.get_mode() & ~bit));
    m.set_delay_changed();
}

} // namespace

module_fx_edit_view* doubler_module_edit_view::create(const fx_view_args& args) {
    auto* doubler = dynamic_cast<doubler_dsp_fx_module*>(args.module);
    return doubler ? new doubler_module_edit_view(args, *doubler) : nullptr;
}

doubler_module_edit_view::doubler_module_edit_view(const fx_view_args& args, doubler_dsp_fx_module& doubler)
    : fx_paired_view(args, doubler, open_height_pixels) {
    using M = doubler_dsp_fx_module;
    using namespace VST::Controls;
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Doubler", effect_type));
    doubler_row delay = fx_display_row<M>(tag_delay_display, CRect(36, 35, 90, 46), 0, 5000, 0, 50000, 0.025f,
                                          format_time, doubler_set_delay, doubler_get_delay);
    doubler_row panorama = fx_display_row<M>(tag_panorama_display, CRect(216, 35, 270, 46), 1, 200, -100, 200,
                                             0.5f, format_pan, doubler_set_panorama, doubler_get_panorama);
    panorama.coarse_steps = 1;
    add_rows({delay});
    add_menu(
        make_tempo_menu(*this, looks, args, CRect(36, 35, 90, 46), tag_tempo_menu, 4, default_note_position),
        fx_shown::synced);
    add_rows({
        fx_sync_row<M>(
            tag_sync_button, CRect(125, 33, 181, 47), 3,
            [](M& m, float x) { doubler_set_bit(m, M::mode_sync, x == 1.0f); },
            [](const M& m) { return (m.get_mode() & M::mode_sync) != 0 ? 1.0 : 0.0; }),
        panorama,
        fx_knob_row<M>(tag_delay_knob, CPoint(43, 51), 0, 50000, 0.025f, 1, doubler_set_delay,
                       doubler_get_delay),
    });
    // The panorama's knob is of the other kind, on the second strip.
    filter_view_looks second = looks;
    if (args.bitmap_c) second.knob_strip = args.bitmap_c;
    add_rows({fx_knob_row<M>(tag_panorama_knob, CPoint(223, 51), 1, 200, 0.5f, 1, doubler_set_panorama,
                             doubler_get_panorama)},
             second);
    add_rows({
        fx_display_row<M>(tag_dry_wet_display, CRect(246, 102, 300, 114), 2, 100, 0, 1000, 0.2f,
                          format_percent_one_decimal, doubler_set_mix, doubler_get_mix),
        fx_bar_row<M>(tag_dry_wet_bar, CRect(65, 101, 241, 115), 2, 0.2f, doubler_set_mix, doubler_get_mix),
    });
    // Plain: the polarity has no parameter, and its press sends nothing.
    polarity_button =
        add_control(new CVSTOnOffButton(CRect(118, 58, 188, 72), this, tag_polarity_button,
                                        get_header_bitmap(), nullptr, 0, polarity_look, 14, true));
    visibility.add(polarity_button, fx_shown::open);
    show_when({tag_delay_display, tag_delay_knob}, fx_shown::free_running);
    show_when({tag_panorama_display, tag_panorama_knob}, fx_shown::stereo);
    finish();
}

bool doubler_module_edit_view::synced() const {
    return (module->get_mode() & doubler_dsp_fx_module::mode_sync) != 0;
}

void doubler_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    pairs.update(*module);
    polarity_button->setValue((module->get_mode() & doubler_dsp_fx_module::mode_invert) != 0 ? 1.0f : 0.0f);
    update_visibility();
}

void doubler_module_edit_view::control_changed(platform::gui::CControl* control) {
    if (control == polarity_button) {
        doubler_set_bit(*module, doubler_dsp_fx_module::mode_invert, control->getValue() == 1.0f);
        update_controls();
        return;
    }
    fx_paired_view::control_changed(control);
}

} // namespace VST::quendel
