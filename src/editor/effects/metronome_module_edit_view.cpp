#include "editor/effects/metronome_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/control_style.h"
#include "controls/option_menu_control.h"
#include "controls/value_steps.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_view_pairs.h"
#include "gui/ticks.h"

namespace VST::quendel {

using dsp::sampler::metronome_dsp_fx_module;

namespace {

enum metronome_parameter : int32_t {
    metronome_numerator,
    metronome_denominator,
    metronome_tempo,
    metronome_accent,
    metronome_unaccented,
};

constexpr int32_t metronome_right_aligned = 2;
constexpr int32_t metronome_left_aligned = 0;
constexpr float metronome_tempo_default = 119.0f / 998.0f; // 120 BPM
constexpr float metronome_accent_default = 0.95f;          // -6 dB
constexpr float metronome_unaccented_default = 0.9f;       // -12 dB

float metronome_volume_position(float db) { return module_fx_edit_view::unit((double(db) + 120.0) / 120.0); }
float metronome_tempo_position(double bpm) { return module_fx_edit_view::unit((bpm - 1.0) / 998.0); }

display_form metronome_form(CRect rect, int32_t tag, int32_t parameter, double scale, double offset, double steps,
                            double drag, VST::Controls::string_convert format) {
    display_form f;
    f.rect = rect;
    f.tag = tag;
    f.parameter = parameter;
    f.scale = scale;
    f.offset = offset;
    f.steps = steps;
    f.drag_multiple = drag;
    f.format = format;
    return f;
}

// The signature displays hold the number itself; they drag by 3 and 4 pixels to a step.
void metronome_signature_display(automation_param_display& d, float minimum, float maximum, int32_t alignment) {
    d.setMin(minimum);
    d.setMax(maximum);
    d.pixels_per_step = 3;
    d.fine_pixels_per_step = 4;
    d.alignment = alignment;
}

} // namespace

// ---- the tick lamp ---------------------------------------------------------------------------

metronome_tick_control::metronome_tick_control(const CRect& size, int32_t tag, CBitmap* strip, const CPoint& offset)
    : CVSTPictureControl(size, tag, strip, 3, 8), lit_at(platform::gui::current_ticks()) {
    bitmap_offsets[0] = offset;
}

metronome_tick_control::~metronome_tick_control() = default;

void metronome_tick_control::setValue(float value) {
    CVSTPictureControl::setValue(value);
    lit_at = platform::gui::current_ticks();
}

void metronome_tick_control::update(CDrawContext* context) {
    CVSTPictureControl::update(context);
    if (getValue() != 0.0f && platform::gui::ticks_between(lit_at, platform::gui::current_ticks()) >= lit_ms) {
        setValue(0.0f);
        setDirty(true);
    }
}

// ---- the view --------------------------------------------------------------------------------

module_fx_edit_view* metronome_module_edit_view::create(const fx_view_args& args) {
    auto* metronome = dynamic_cast<metronome_dsp_fx_module*>(args.module);
    return metronome ? new metronome_module_edit_view(args, *metronome) : nullptr;
}

metronome_module_edit_view::metronome_module_edit_view(const fx_view_args& args, metronome_dsp_fx_module& metronome,
                                                       const media_synchronization* host)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&metronome),
      host_clock(host ? host : metronome.get_shared_clock()) {
    const filter_view_looks looks = filter_looks_of(args);
    CBitmap* header = get_header_bitmap();
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/metronome", effect_type));

    display_form n = metronome_form(CRect(126, 40, 149, 51), tag_numerator, metronome_numerator, 1, 0, 1, 1,
                                    VST::Controls::format_integer);
    n.text_inset = CPoint(-6, 0);
    numerator = add_control(make_value_display(*this, looks, n));
    metronome_signature_display(*numerator, 1.0f, 64.0f, metronome_right_aligned);
    display_form d = metronome_form(CRect(156, 40, 180, 51), tag_denominator, metronome_denominator, 1, 0, 1, 1,
                                    VST::Controls::format_integer);
    d.text_inset = CPoint(4, 0);
    d.step = power_of_two_step;
    denominator = add_control(make_value_display(*this, looks, d));
    metronome_signature_display(*denominator, 2.0f, 32.0f, metronome_left_aligned);
    tempo = add_control(make_value_display(*this, looks,
                                           metronome_form(CRect(66, 40, 120, 51), tag_tempo, metronome_tempo, 998, 1,
                                                          998000, 1000, VST::Controls::format_three_decimals_or_dashes)));
    accent = add_control(make_value_display(*this, looks,
                                            metronome_form(CRect(186, 40, 240, 51), tag_accent, metronome_accent, 120,
                                                           -120, 1200, 10, VST::Controls::format_decibel)));
    unaccented = add_control(make_value_display(
        *this, looks, metronome_form(CRect(246, 40, 300, 51), tag_unaccented, metronome_unaccented, 120, -120, 1200,
                                     10, VST::Controls::format_decibel)));
    host_sync = add_control(new VST::Controls::CVSTOnOffButton(CRect(5, 24, 61, 38), this, tag_host_sync, header,
                                                                nullptr, 0, CPoint(114, 476), 14, false));
    lamp = add_control(new metronome_tick_control(CRect(121, 6, 146, 14), tag_lamp, header, CPoint(383, 129)));
    transport = add_control(new VST::Controls::CVSTOnOffButton(CRect(5, 40, 61, 54), this, tag_transport, header,
                                                                nullptr, 0, CPoint(1, 606), 14, false));
    update_visibility();
    set_default_values();
    update_controls();
}

automation_param_display* metronome_module_edit_view::get_display(int32_t tag) const {
    switch (tag) {
    case tag_numerator: return numerator;
    case tag_denominator: return denominator;
    case tag_tempo: return tempo;
    case tag_accent: return accent;
    case tag_unaccented: return unaccented;
    default: return nullptr;
    }
}

bool metronome_module_edit_view::following() const {
    return (module->get_mode() & metronome_dsp_fx_module::follow_shared_clock) != 0;
}

void metronome_module_edit_view::update_visibility() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c :
         std::initializer_list<VST::Controls::CVSTControl*>{numerator, denominator, tempo, accent, unaccented, host_sync})
        c->setVisible(open);
    if (!open) {
        transport->setVisible(false);
        return;
    }
    const bool sync = following();
    for (VST::Controls::CVSTControl* c : {tempo, numerator, denominator}) {
        if (sync)
            c->style |= VST::Controls::style::no_mouse;
        else
            c->style &= ~VST::Controls::style::no_mouse;
    }
    transport->setVisible(sync);
    setDirty(true);
}

void metronome_module_edit_view::set_default_values() {
    numerator->setDefaultValue(4.0f);
    denominator->setDefaultValue(4.0f);
    tempo->setDefaultValue(metronome_tempo_default);
    accent->setDefaultValue(metronome_accent_default);
    unaccented->setDefaultValue(metronome_unaccented_default);
    host_sync->setDefaultValue(0.0f);
    lamp->setDefaultValue(0.0f);
    transport->setDefaultValue(0.0f);
}

void metronome_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    numerator->setValue(float(module->get_numerator()));
    denominator->setValue(float(module->get_denominator()));
    tempo->setValue(metronome_tempo_position(double(module->get_tempo())));
    accent->setValue(metronome_volume_position(module->get_accent_db()));
    unaccented->setValue(metronome_volume_position(module->get_unaccented_db()));
    const int32_t mode = module->get_mode();
    host_sync->setValue((mode & metronome_dsp_fx_module::follow_shared_clock) ? 1.0f : 0.0f);
    transport->setValue((mode & metronome_dsp_fx_module::silent_on_own_tempo) ? 1.0f : 0.0f);
    if (following()) follow_host();
    // A preset or an automated change may switch the host sync: the displays follow it.
    update_visibility();
}

void metronome_module_edit_view::follow_host() {
    if (!following() || !host_clock) return;
    // A host tempo outside 1 .. 999 shows at the display's end rather than off its scale.
    const double bpm = host_clock->get_tempo();
    const float position = std::isfinite(bpm) ? float((bpm - 1.0) / 998.0) : 0.0f;
    if (position != tempo->getValue()) tempo->setValue(position);
    const media_synchronization::time_signature s = host_clock->get_time_signature();
    if (float(s.numerator) != numerator->getValue()) numerator->setValue(float(s.numerator));
    if (float(s.denominator) != denominator->getValue()) denominator->setValue(float(s.denominator));
}

void metronome_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    follow_host();
}

void metronome_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_numerator: {
        const float whole = std::isfinite(v) ? std::trunc(v) : 1.0f;
        const int32_t n = whole > 64.0f ? 64 : whole > 0.0f ? int32_t(whole) : 1;
        module->set_numerator(n);
        numerator->setValue(float(module->get_numerator()));
        send_parameter_change(metronome_numerator, float(module->get_numerator() - 1) * (1.0f / 63.0f));
        break;
    }
    case tag_denominator: {
        const float whole = std::isfinite(v) ? std::clamp(std::trunc(v), 0.0f, 64.0f) : 0.0f;
        module->set_denominator(int32_t(whole));
        // A typed 12 shows the 16 the module keeps, never a value between two powers.
        denominator->setValue(float(module->get_denominator()));
        send_parameter_change(metronome_denominator, float(module->get_denominator() - 2) * (1.0f / 30.0f));
        break;
    }
    case tag_tempo:
        module->set_tempo(v);
        send_parameter_change(metronome_tempo, metronome_tempo_position(double(module->get_tempo())));
        break;
    case tag_accent:
        module->set_accent_normalized(v);
        send_parameter_change(metronome_accent, metronome_volume_position(module->get_accent_db()));
        break;
    case tag_unaccented:
        module->set_unaccented_normalized(v);
        send_parameter_change(metronome_unaccented, metronome_volume_position(module->get_unaccented_db()));
        break;
    case tag_host_sync: {
        const int32_t mode = module->get_mode();
        module->set_mode(v == 1.0f ? mode | metronome_dsp_fx_module::follow_shared_clock
                                   : mode & ~metronome_dsp_fx_module::follow_shared_clock);
        update_controls();
        break;
    }
    case tag_transport: {
        const int32_t mode = module->get_mode();
        module->set_mode(v == 1.0f ? mode | metronome_dsp_fx_module::silent_on_own_tempo
                                   : mode & ~metronome_dsp_fx_module::silent_on_own_tempo);
        break;
    }
    default: break;
    }
}

bool metronome_module_edit_view::isDirty() const {
    const int32_t kind = module->take_last_click_kind();
    if (kind != metronome_dsp_fx_module::beat_none) {
        lamp->setValue(kind == metronome_dsp_fx_module::beat_accent ? 1.0f : 0.5f);
        lamp->setDirty(true);
    }
    return module_fx_edit_view::isDirty();
}

} // namespace VST::quendel
