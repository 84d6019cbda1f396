#include "editor/modulation/glide_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/curve_display.h"
#include "controls/value_formatters.h"

namespace VST::quendel {

namespace {

using dsp::sampler::glide_legato_only;
using dsp::sampler::glide_per_semitone;

module_display_spec glide_view_spec(int32_t tag, const CRect& rect, int32_t parameter, CCoord look_x) {
    module_display_spec s;
    s.rect = rect;
    s.tag = tag;
    s.parameter = parameter;
    s.looks = {CPoint(look_x, 1), CPoint(look_x, 13), CPoint(look_x, 25)};
    return s;
}

} // namespace

module_edit_view* glide_module_edit_view::create(const module_view_args& args) {
    auto* glide = dynamic_cast<dsp::sampler::glide_dsp_module*>(args.module);
    return glide ? new glide_module_edit_view(args, *glide) : nullptr;
}

glide_module_edit_view::glide_module_edit_view(const module_view_args& args, dsp::sampler::glide_dsp_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), glide(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "glide");

    module_display_spec t = glide_view_spec(tag_time, CRect(140, 2, 217, 14), 0, 182);
    t.range = 99000;
    t.steps = 99000;
    t.drag_step = 100;
    t.format = &VST::Controls::format_milliseconds;
    time = add_control(make_display(t));
    time->setDefaultValue(time_default);

    module_display_spec c = glide_view_spec(tag_curve, CRect(99, 30, 176, 42), 3, 338);
    c.range = 200;
    c.minimum = -100;
    c.steps = 2000;
    c.format = &VST::Controls::format_percent_one_decimal;
    curve = add_control(make_display(c));

    per_semitone = add_control(new VST::Controls::CVSTOnOffButton(CRect(222, 1, 274, 15), this, tag_per_semitone,
                                                                   shared_bitmap, nullptr, 0, CPoint(52, 33), 14,
                                                                   true));
    const VST::Controls::menu_ref menu(automation.menu);
    legato = add_control(new obl_automation_on_off_button(CRect(100, 1, 135, 15), this, tag_legato, automation.access,
                                                          menu, CPoint(), address_of(1), shared_bitmap, nullptr, 0,
                                                          CPoint(1, 914), 14, true, true, false));

    // Its ground is the view's own look where it lies.
    picture = add_control(new VST::Controls::curve_display(CRect(187, 19, 332, 54), this, tag_curve_picture,
                                                           args.background, nullptr, CPoint(187, 19)));
    picture->fill_color = args.envelope_a;
    picture->line_color = args.envelope_b;

    module_display_spec r = glide_view_spec(tag_range, CRect(10, 30, 87, 42), 4, 260);
    r.range = 127;
    r.steps = 127;
    r.drag_step = 1;
    r.format = &VST::Controls::format_semitones;
    range = add_control(make_display(r));
    range->setDefaultValue(1.0f);

    enable_controls();
    // Beyond the curve: every control shows the module from the start, not from the first
    // refresh.
    update_controls();
}

VST::Controls::CVSTOnOffButton* glide_module_edit_view::get_legato() const { return legato; }

void glide_module_edit_view::update_curve() {
    picture->set_levels(0.0f, 1.0f);
    picture->setValue(unit((double(glide.get_curve()) + 100.0) * 0.005));
}

void glide_module_edit_view::update_controls() {
    update_header();
    time->setValue(unit(glide.get_time().get_normalized()));
    curve->setValue(unit((double(glide.get_curve()) + 100.0) * 0.005));
    per_semitone->setValue((glide.get_glide_flags() & glide_per_semitone) ? 1.0f : 0.0f);
    legato->setValue((glide.get_glide_flags() & glide_legato_only) ? 1.0f : 0.0f);
    range->setValue(unit(double(glide.get_range()) / 127.0));
    update_curve();
}

void glide_module_edit_view::enable_controls() {
    const bool open = is_open();
    curve->setVisible(open);
    picture->setVisible(open);
    range->setVisible(open);
}

void glide_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_time: glide.set_time_normalized(v); return;
    case tag_curve:
        glide.set_curve_normalized(v);
        update_curve();
        return;
    case tag_per_semitone: glide.set_glide_flag(glide_per_semitone, is_on(v)); return;
    case tag_range: glide.set_range_normalized(v); return;
    case tag_legato: glide.set_glide_flag(glide_legato_only, is_on(v)); return;
    default: return;
    }
}

} // namespace VST::quendel
