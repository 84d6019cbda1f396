#include "editor/effects/level_meter_pro_module_edit_view.h"

#include "controls/difference_meter.h"
#include "controls/automation_controls.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"
#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

using dsp::sampler::level_meter_pro_dsp_fx_module;

const stack_form level_meter_pro_module_edit_view::stack{&wide_stack_rows, 43, 37, 5, 301, CPoint(1, 1766)};

module_fx_edit_view* level_meter_pro_module_edit_view::create(const fx_view_args& args) {
    auto* meter = dynamic_cast<level_meter_pro_dsp_fx_module*>(args.module);
    return meter ? new level_meter_pro_module_edit_view(args, *meter) : nullptr;
}

level_meter_pro_module_edit_view::level_meter_pro_module_edit_view(const fx_view_args& args,
                                                                   level_meter_pro_dsp_fx_module& meter)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&meter) {
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Level Meter Pro", effect_type));
    peak_readout = add_control(
        make_stack_readout(*this, CRect(135, 85, 191, 98), tag_peak_readout, args.background, args.colour_3));
    rms_readout = add_control(
        make_stack_readout(*this, CRect(29, 85, 85, 98), tag_rms_readout, args.background, args.colour_3));
    constexpr int32_t image_rows = 42;
    for (std::size_t i = 0; i < stack_bars; ++i)
        bar_controls[i] = bars[i] = add_control(new VST::Controls::difference_meter(CRect(5, 37, 301, 79), tag_first_bar + int32_t(i),
                                                                  get_header_bitmap(), stack.picture, image_rows,
                                                                  1.0f, 0.0f, 1, 9, nullptr));
    layout_meters();
    update_controls();
}

void level_meter_pro_module_edit_view::layout_meters() {
    const bool open = is_open();
    laid_out = place_stack(*this, stack, bar_controls, stack_channels(module->get_channel_info()), open);
    peak_readout->setVisible(open);
    rms_readout->setVisible(open);
}

void level_meter_pro_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
}

void level_meter_pro_module_edit_view::control_changed(platform::gui::CControl* control) {
    // The maxima only; no parameter changed. A level the same block measures may overtake it.
    if (control->getTag() == tag_peak_readout) module->reset_peak_maxima();
    if (control->getTag() == tag_rms_readout) module->reset_highest_rms();
}

void level_meter_pro_module_edit_view::poll_meters() {
    // The RMS is the bar's first level, the peak its second; a bar is drawn again only when
    // one of its ends moved.
    const auto take = [](VST::Controls::difference_meter& bar, float& level, audio::level_meter& record) {
        if (!record.take_updated()) return;
        const float v = meter_value(record.get_peak());
        if (v == level) return;
        level = v;
        bar.last_set_ms = bar.last_update_ms;
        bar.setDirty(true);
    };
    for (std::size_t i = 0; i < stack_bars; ++i) {
        take(*bars[i], bars[i]->first_level, module->get_rms_meter(uint32_t(i)));
        take(*bars[i], bars[i]->second_level, module->get_peak_meter(uint32_t(i)));
    }
    peak_readout->setValue(peak_readout_db(module->get_highest_peak()));
    rms_readout->setValue(peak_readout_db(module->get_highest_rms()));
}

namespace {
constexpr int32_t pro_bar_images = 4;  // unlit, lit, and the difference colour for each order
}

bool level_meter_pro_module_edit_view::paints_whole_clip(CDrawContext* context) {
    return kept.ready(*this, context, is_open(), bar_controls, pro_bar_images, bars[0]->lit_offset);
}

void level_meter_pro_module_edit_view::draw(CDrawContext* context) {
    constexpr int32_t images = pro_bar_images;
    const auto take = [](VST::Controls::CVSTControl& bar, kept_stack::part* into) {
        std::size_t n = 0;
        for (const auto& p : static_cast<VST::Controls::difference_meter&>(bar).take_parts())
            if (!p.dest.isEmpty()) into[n++] = {p.dest, p.source};
        return n;
    };
    if (!kept.draw(*this, context, is_open(), bar_controls, images, bars[0]->lit_offset, take))
        module_fx_edit_view::draw(context);
}

bool level_meter_pro_module_edit_view::isDirty() const {
    auto* self = const_cast<level_meter_pro_module_edit_view*>(this);
    self->poll_meters();
    if (module->is_changed()) {
        module->clear_changed();
        self->update_controls();
        self->layout_meters();
        return true;
    }
    return stack_view_dirty(*this, bar_controls);
}

} // namespace VST::quendel
