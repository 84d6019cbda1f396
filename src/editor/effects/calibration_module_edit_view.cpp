#include "editor/effects/calibration_module_edit_view.h"

#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/vu_meter.h"
#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

using dsp::sampler::calibration_dsp_fx_module;

const stack_form calibration_module_edit_view::stack{&narrow_stack_rows, 22, 57, 5, 300, CPoint(1, 1514)};

namespace {

enum calibration_parameter : int32_t { calibration_volume, calibration_channel, calibration_source };

constexpr float calibration_level_curve = 2.0f; // "faster 3x"
constexpr float calibration_level_default = 0.8f; // -24 dB

float calibration_level_position(const calibration_dsp_fx_module& m) {
    return module_fx_edit_view::unit((double(m.get_volume_db()) + 120.0) / 120.0);
}

} // namespace

module_fx_edit_view* calibration_module_edit_view::create(const fx_view_args& args) {
    auto* calibration = dynamic_cast<calibration_dsp_fx_module*>(args.module);
    return calibration ? new calibration_module_edit_view(args, *calibration) : nullptr;
}

calibration_module_edit_view::calibration_module_edit_view(const fx_view_args& args,
                                                           calibration_dsp_fx_module& calibration)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&calibration) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/calibration", effect_type));

    display_form form;
    form.rect = CRect(162, 36, 216, 47);
    form.tag = tag_level;
    form.parameter = calibration_volume;
    form.scale = 120;
    form.offset = -120;
    form.steps = 1200;
    form.format = VST::Controls::format_decibel;
    form.curve = calibration_level_curve;
    level = add_control(make_value_display(*this, looks, form));

    // Both menus start on their first item (the sine; all channels).
    memory::intrusive_ptr<calibration_type_menu_ex> signals(
        new calibration_type_menu_ex(engine, args.preset_context, control_address(*this, calibration_source), 0));
    signal_menu = signals.get();
    signal_control = add_control(make_fx_menu_control(*this, CRect(17, 35, 145, 48), tag_signal_menu, signals.get(),
                                                      "off", CPoint(291, 795), CPoint(291, 808)));
    memory::intrusive_ptr<channel_select_menu_ex> channels(
        new channel_select_menu_ex(engine, args.preset_context, control_address(*this, calibration_channel), 0,
                                   module->get_channel_info(), true, false));
    channel_menu = channels.get();
    channel_control = add_control(make_fx_menu_control(*this, CRect(234, 36, 288, 47), tag_channel_menu,
                                                       channels.get(), "off", CPoint(293, 86), CPoint(293, 97)));

    for (std::size_t i = 0; i < stack_bars; ++i)
        bar_controls[i] = bars[i] = add_control(make_stack_bar(*this, CRect(5, 28, 300, 49), tag_first_bar + int32_t(i), stack.picture));

    update_layout();
    level->setDefaultValue(calibration_level_default);
    update_controls();
}

void calibration_module_edit_view::update_layout() {
    const bool open = is_open();
    laid_out = place_stack(*this, stack, bar_controls, stack_channels(module->get_channel_info()), open);
    level->setVisible(open);
    signal_control->setVisible(open);
    channel_control->setVisible(open);
}

void calibration_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    level->setValue(calibration_level_position(*module));
}

void calibration_module_edit_view::control_changed(platform::gui::CControl* control) {
    switch (control->getTag()) {
    case tag_level:
        module->set_volume_normalized(control->getValue());
        send_parameter_change(calibration_volume, calibration_level_position(*module));
        break;
    // The menu has written its parameter through its automation target.
    case tag_signal_menu:
    case tag_channel_menu: update_controls(); break;
    default: break;
    }
}

void calibration_module_edit_view::poll_meters() {
    for (std::size_t i = 0; i < stack_bars; ++i) {
        audio::level_meter& m = module->get_meter(i);
        if (!m.take_updated()) continue;
        const float v = meter_value(m.get_peak());
        if (v != bars[i]->getValue()) bars[i]->setValue(v);
    }
}

namespace {
constexpr int32_t calibration_bar_images = 2;  // unlit and lit
}

bool calibration_module_edit_view::plain_bars() const {
    for (const vu_meter* b : bars)
        if (!b->meter_on && !b->plain_meter) return false;
    return true;
}

bool calibration_module_edit_view::paints_whole_clip(CDrawContext* context) {
    return plain_bars() && kept.ready(*this, context, is_open(), bar_controls, calibration_bar_images, bars[0]->lit_offset);
}

void calibration_module_edit_view::draw(CDrawContext* context) {
    constexpr int32_t images = calibration_bar_images;
    const auto take = [](VST::Controls::CVSTControl& bar, kept_stack::part* into) {
        std::size_t n = 0;
        VST::Controls::meter_parts p;
        if (!static_cast<vu_meter&>(bar).take_parts(p)) return n;
        if (!p.unlit.isEmpty()) into[n++] = {p.unlit, p.unlit_source};
        if (!p.lit.isEmpty()) into[n++] = {p.lit, p.lit_source};
        return n;
    };
    if (!plain_bars() || !kept.draw(*this, context, is_open(), bar_controls, images, bars[0]->lit_offset, take))
        module_fx_edit_view::draw(context);
}

bool calibration_module_edit_view::isDirty() const {
    auto* self = const_cast<calibration_module_edit_view*>(this);
    self->poll_meters();
    if (module->is_changed()) {
        self->update_layout();
        // A new layout: the menu's items are those of the module's channels from here on.
        channel_menu->configuration = module->get_channel_info();
        channel_menu->build_items();
        channel_menu->update();
        self->update_controls();
        module->clear_changed();
        return true;
    }
    return stack_view_dirty(*this, bar_controls);
}

} // namespace VST::quendel
