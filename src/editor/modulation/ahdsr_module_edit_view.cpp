#include "editor/modulation/ahdsr_module_edit_view.h"

#include "controls/ahdsr_display.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/value_formatters.h"
#include "controls/value_steps.h"

namespace VST::quendel {

namespace {

using dsp::sampler::ahdsr_settings;
using dsp::sampler::module_restart_per_note;

constexpr CColor ahdsr_view_green{0, 255, 0, 255};
constexpr double ahdsr_view_ms = 99000.0;
// 30 ms, where a new envelope's release display resets to.
constexpr float ahdsr_release_default = float(30.0 / ahdsr_view_ms);

// Tags 2 to 11: the module's value each stands for.
dsp::values::dsp_parameter* ahdsr_view_setting(ahdsr_settings& s, int32_t tag) {
    switch (tag) {
    case ahdsr_module_edit_view::tag_attack_time: return &s.attack;
    case ahdsr_module_edit_view::tag_attack_curve: return &s.attack_curve;
    case ahdsr_module_edit_view::tag_hold_level: return &s.hold_level;
    case ahdsr_module_edit_view::tag_hold_time: return &s.hold;
    case ahdsr_module_edit_view::tag_decay_time: return &s.decay;
    case ahdsr_module_edit_view::tag_decay_curve: return &s.decay_curve;
    case ahdsr_module_edit_view::tag_sustain_time: return &s.sustain;
    case ahdsr_module_edit_view::tag_sustain_level: return &s.sustain_level;
    case ahdsr_module_edit_view::tag_release_time: return &s.release;
    case ahdsr_module_edit_view::tag_release_curve: return &s.release_curve;
    default: return nullptr;
    }
}

// A display's place, parameter and look column; the kind gives the rest.
struct ahdsr_view_display {
    int32_t tag;
    CRect rect;
    int32_t parameter;
    CCoord look_x;
};
enum class ahdsr_view_kind { time, sustain_time, curve, level };

module_display_spec ahdsr_view_spec(const ahdsr_view_display& d, ahdsr_view_kind kind) {
    module_display_spec s;
    s.rect = d.rect;
    s.tag = d.tag;
    s.parameter = d.parameter;
    s.text_offset = CPoint(-3, 0);
    s.extra_colour = ahdsr_view_green;
    const bool upper_row = kind == ahdsr_view_kind::time || kind == ahdsr_view_kind::sustain_time;
    const CCoord y = upper_row ? 81 : 115;
    s.looks = {CPoint(d.look_x, y), CPoint(d.look_x, y + 11), CPoint(d.look_x, y + 22)};
    switch (kind) {
    case ahdsr_view_kind::time:
    case ahdsr_view_kind::sustain_time:
        s.range = ahdsr_view_ms;
        s.steps = 9900000;
        s.drag_step = 100;
        s.format = kind == ahdsr_view_kind::time ? &VST::Controls::format_time : &VST::Controls::format_time_or_inf;
        break;
    case ahdsr_view_kind::curve:
        s.range = 200;
        s.minimum = -100;
        s.steps = 2000;
        s.format = &VST::Controls::format_percent_one_decimal;
        break;
    case ahdsr_view_kind::level:
        s.range = 100;
        s.steps = 1000;
        s.format = &VST::Controls::format_percent_one_decimal;
        break;
    }
    return s;
}

} // namespace

module_edit_view* ahdsr_module_edit_view::create(const module_view_args& args) {
    auto* envelope = dynamic_cast<dsp::sampler::ahdsr_dsp_module*>(args.module);
    return envelope ? new ahdsr_module_edit_view(args, *envelope) : nullptr;
}

ahdsr_module_edit_view::ahdsr_module_edit_view(const module_view_args& args, dsp::sampler::ahdsr_dsp_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), envelope_module(m) {
    add_preset_control(CRect(246, 1, 297, 15), tag_presets, "ahdsr");

    envelope = add_control(new VST::Controls::vst_ahdsr_display(
        CRect(5, 35, 329, 90), this, -1, args.background, nullptr, CPoint(5, 35), 0, args.envelope_a, args.envelope_b,
        true, CRect(0, 16, 324, 55), name_font, name_font_size, 0, display_colour, CRect(1, 0, 323, 12),
        args.envelope_c));

    using kind = ahdsr_view_kind;
    const std::pair<ahdsr_view_display, kind> values[] = {
        {{tag_attack_time, CRect(5, 92, 69, 103), 1, 182}, kind::time},
        {{tag_attack_curve, CRect(5, 104, 69, 115), 2, 182}, kind::curve},
        {{tag_hold_level, CRect(70, 104, 134, 115), 3, 247}, kind::level},
        {{tag_hold_time, CRect(70, 92, 134, 103), 4, 247}, kind::time},
        {{tag_decay_time, CRect(135, 92, 199, 103), 5, 312}, kind::time},
        {{tag_decay_curve, CRect(135, 104, 199, 115), 6, 312}, kind::curve},
        {{tag_sustain_time, CRect(200, 92, 264, 103), 8, 377}, kind::sustain_time},
        {{tag_sustain_level, CRect(200, 104, 264, 115), 7, 377}, kind::level},
        {{tag_release_time, CRect(265, 92, 329, 103), 9, 442}, kind::time},
        {{tag_release_curve, CRect(265, 104, 329, 115), 10, 442}, kind::curve},
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto& [place, k] = values[i];
        automation_param_display* d = add_control(make_display(ahdsr_view_spec(place, k)));
        if (k == kind::time || k == kind::sustain_time) d->step_callback = &large_value_step;
        d->setDefaultValue(k == kind::curve   ? 0.5f
                           : k == kind::level ? 1.0f
                           : place.tag == tag_release_time ? ahdsr_release_default
                                                           : 0.0f);
        displays[i] = d;
    }
    // The zooms: view state only, from 100 %.
    const auto zoom = [&](int32_t tag, const CRect& rect, CCoord look_x, double range) {
        module_display_spec s;
        s.rect = rect;
        s.tag = tag;
        s.parameter = -1;
        s.range = range;
        s.minimum = 100;
        s.steps = range;
        s.format = &VST::Controls::format_percent;
        s.looks = {CPoint(look_x, 1), CPoint(look_x, 13), CPoint(look_x, 25)};
        s.extra_colour = ahdsr_view_green;
        VST::Controls::CVSTParamDisplayDeluxe* d = add_control(make_plain_display(s));
        d->setDefaultValue(0.0f);
        d->setValue(0.0f);
        return d;
    };
    displays[10] = zoom(tag_time_zoom, CRect(264, 19, 314, 31), 468, 700);
    displays[11] = zoom(tag_level_zoom, CRect(212, 19, 263, 31), 416, 200);
    // The picture reads its twelve partners in tag order.
    for (VST::Controls::CVSTParamDisplayDeluxe* d : displays) envelope->add_partner(d);

    retrigger = add_control(new VST::Controls::CVSTOnOffButton(CRect(301, 1, 328, 15), this, tag_retrigger,
                                                                shared_bitmap, nullptr, 0, CPoint(93, 1), 14, true));
    retrigger->setDefaultValue(1.0f);
    zoom_reset = add_control(
        new VST::Controls::CVSTKickButton(CRect(314, 18, 333, 32), this, tag_zoom_reset, 14, shared_bitmap, nullptr,
                                          CPoint(105, 33), 0, true));
    enable_controls();
    update_controls();
}

void ahdsr_module_edit_view::update_controls() {
    update_header();
    ahdsr_settings& s = envelope_module.settings();
    for (int32_t tag = tag_attack_time; tag <= tag_release_curve; ++tag)
        displays[std::size_t(tag - tag_attack_time)]->setValue(unit(ahdsr_view_setting(s, tag)->get_normalized()));
    retrigger->setValue(module->has_flag(module_restart_per_note) ? 1.0f : 0.0f);
}

void ahdsr_module_edit_view::enable_controls() {
    const bool open = is_open();
    envelope->setVisible(open);
    for (VST::Controls::CVSTParamDisplayDeluxe* d : displays) d->setVisible(open);
    zoom_reset->setVisible(open);
}

void ahdsr_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    if (dsp::values::dsp_parameter* p = ahdsr_view_setting(envelope_module.settings(), tag)) {
        // Times step by 0.01 ms, curves and levels by 0.1, from the value held to 0..1.
        p->set_normalized(v);
        return;
    }
    switch (tag) {
    case tag_retrigger: module->set_flag(module_restart_per_note, is_on(v)); return;
    case tag_zoom_reset:
        // Pressed: both zooms back to 100 %; the release changes nothing.
        if (!is_on(v)) return;
        displays[10]->setValue(0.0f);
        displays[11]->setValue(0.0f);
        return;
    default:
        // The zooms, and the picture's own zoom: view state the picture reads.
        return;
    }
}

} // namespace VST::quendel
