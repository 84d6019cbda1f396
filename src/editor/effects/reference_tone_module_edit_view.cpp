#include "editor/effects/reference_tone_module_edit_view.h"

#include <algorithm>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

using dsp::sampler::reference_tone_dsp_fx_module;

namespace {

enum tone_parameter : int32_t { tone_volume, tone_frequency };

constexpr float tone_volume_curve = 2.0f;     // "faster 3x"
constexpr float tone_volume_default = 0.8f;   // -24 dB
constexpr float tone_pitch_default = 0.4f;    // 440 Hz
constexpr int32_t tone_step_frame_rows = 24;
constexpr int32_t tone_highest_key = 127;

float tone_volume_position(const reference_tone_dsp_fx_module& m) {
    return module_fx_edit_view::unit((double(m.get_volume().get_db()) + 120.0) / 120.0);
}
float tone_pitch_position(const reference_tone_dsp_fx_module& m) {
    return module_fx_edit_view::unit((double(m.get_concert_pitch()) - 400.0) / 100.0);
}

} // namespace

module_fx_edit_view* reference_tone_module_edit_view::create(const fx_view_args& args) {
    auto* tone = dynamic_cast<reference_tone_dsp_fx_module*>(args.module);
    return tone ? new reference_tone_module_edit_view(args, *tone) : nullptr;
}

reference_tone_module_edit_view::reference_tone_module_edit_view(const fx_view_args& args,
                                                                 reference_tone_dsp_fx_module& tone)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&tone) {
    const filter_view_looks looks = filter_looks_of(args);
    CBitmap* header = get_header_bitmap();
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Reference Tone", effect_type));

    display_form v;
    v.rect = CRect(225, 40, 279, 51);
    v.tag = tag_volume;
    v.parameter = tone_volume;
    v.scale = 120;
    v.offset = -120;
    v.steps = 1200;
    v.format = VST::Controls::format_decibel;
    v.curve = tone_volume_curve;
    volume = add_control(make_value_display(*this, looks, v));
    display_form p;
    p.rect = CRect(27, 40, 81, 51);
    p.tag = tag_pitch;
    p.parameter = tone_frequency;
    p.scale = 100;
    p.offset = 400;
    p.steps = 10000;
    p.drag_multiple = 100;
    p.format = VST::Controls::format_hertz_two_decimals;
    pitch = add_control(make_value_display(*this, looks, p));

    memory::intrusive_ptr<reference_tone_key_menu> keys(
        new reference_tone_key_menu(args.preset_context, args.sampler, reference_tone_dsp_fx_module::reference_key,
                                    module));
    key_menu = keys.get();
    key_control = add_control(make_fx_menu_control(*this, CRect(126, 27, 180, 51), tag_key_menu, keys.get(), "A3",
                                                   CPoint(377, 1375), CPoint(377, 1399)));
    key_down = add_control(new VST::Controls::CVSTKickButton(CRect(107, 27, 121, 51), this, tag_key_down,
                                                             tone_step_frame_rows, header, nullptr, CPoint(347, 1375),
                                                             0, false));
    key_up = add_control(new VST::Controls::CVSTKickButton(CRect(185, 27, 199, 51), this, tag_key_up,
                                                           tone_step_frame_rows, header, nullptr, CPoint(362, 1375),
                                                           0, false));
    update_visibility();
    volume->setDefaultValue(tone_volume_default);
    pitch->setDefaultValue(tone_pitch_default);
    update_controls();
}

void reference_tone_module_edit_view::update_visibility() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c : std::initializer_list<VST::Controls::CVSTControl*>{
             volume, pitch, key_control, key_down, key_up})
        c->setVisible(open);
}

void reference_tone_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    volume->setValue(tone_volume_position(*module));
    pitch->setValue(tone_pitch_position(*module));
}

void reference_tone_module_edit_view::step_key(int32_t direction) {
    const int32_t key = module->get_key();
    const int32_t next = direction < 0 ? (key <= 0 ? 0 : std::min(key - 1, tone_highest_key))
                                       : (key < -1 ? 0 : std::min(key + 1, tone_highest_key));
    module->set_key(next);
    update_controls();
}

void reference_tone_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_volume:
        module->set_volume_normalized(v);
        send_parameter_change(tone_volume, tone_volume_position(*module));
        break;
    case tag_pitch:
        module->set_frequency_normalized(v);
        send_parameter_change(tone_frequency, tone_pitch_position(*module));
        update_controls();
        break;
    case tag_key_menu: update_controls(); break;
    // Only the press steps; the release reports 0.
    case tag_key_down:
        if (v == 1.0f) step_key(-1);
        break;
    case tag_key_up:
        if (v == 1.0f) step_key(+1);
        break;
    default: break;
    }
}

} // namespace VST::quendel
