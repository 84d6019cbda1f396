#include "editor/effects/eq_view_controls.h"

#include "controls/buttons.h"
#include "controls/control_style.h"
#include "controls/value_steps.h"
#include "fx/eq/eq_dsp_fx_module.h"

namespace VST::quendel {

namespace {

constexpr int32_t eq_button_frame_height = 9;
constexpr CPoint eq_band_button_look{315, 30};
constexpr CPoint eq_shelf_button_look{325, 30};

float eq_unit(double x) { return module_fx_edit_view::unit(x); }

} // namespace

display_form eq_display(eq_display_kind kind, const CRect& rect, int32_t tag, int32_t parameter, CPoint text_inset) {
    display_form d;
    d.rect = rect;
    d.tag = tag;
    d.parameter = parameter;
    d.text_inset = text_inset;
    switch (kind) {
    case eq_display_kind::frequency:
        d.scale = 19980;
        d.offset = 20;
        d.steps = 19980;
        d.format = VST::Controls::format_hertz;
        // Offset 0 for the step, not 20: its threshold of 1000 units lies at 1020 Hz.
        d.step = &step_value_by_magnitude;
        break;
    case eq_display_kind::gain:
        d.scale = 48;
        d.offset = -24;
        d.steps = 480;
        d.format = VST::Controls::format_decibel;
        break;
    case eq_display_kind::bandwidth:
        d.scale = dsp::sampler::dsp_eq_item::shown_bandwidth_scale;
        d.offset = dsp::sampler::dsp_eq_item::shown_bandwidth_offset;
        d.steps = 48;
        d.format = VST::Controls::format_one_decimal;
        d.drag_multiple = 1;
        break;
    }
    return d;
}

automation_param_display* make_eq_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                          eq_display_kind kind, const CRect& rect, int32_t tag, int32_t parameter,
                                          CPoint text_inset) {
    return make_value_display(view, looks, eq_display(kind, rect, tag, parameter, text_inset));
}

VST::Controls::CVSTOnOffButton* make_band_button(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                 bool shelf) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    return new VST::Controls::CVSTOnOffButton(rect, listener, tag, view.get_header_bitmap(), nullptr,
                                              VST::Controls::style::invert_y,
                                              shelf ? eq_shelf_button_look : eq_band_button_look,
                                              eq_button_frame_height, true);
}

float eq_frequency_value(const dsp::sampler::dsp_eq_item& band) {
    return eq_unit((double(band.get_frequency()) - 20.0) * (1.0 / 19980.0));
}

float eq_gain_value(const dsp::sampler::dsp_eq_item& band) {
    return eq_unit((double(band.get_gain_db()) + 24.0) * (1.0 / 48.0));
}

float eq_bandwidth_value(const dsp::sampler::dsp_eq_item& band) { return eq_unit(double(band.get_bandwidth()) * 0.2); }

float eq_output_value(const dsp::sampler::eq_dsp_fx_module& module) {
    return eq_unit((double(module.get_output_gain_db()) + 24.0) * (1.0 / 48.0));
}

float eq_frequency_default(double hz) { return float((hz - 20.0) / 19980.0); }

automation_param_display* make_eq_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                          const eq_display_row& row) {
    return make_eq_display(view, looks, row.kind, row.rect, row.tag, row.parameter, row.text_inset);
}

float eq_row_default(const eq_display_row& row) {
    switch (row.kind) {
    case eq_display_kind::frequency: return eq_frequency_default(row.default_hz);
    case eq_display_kind::bandwidth: return eq_bandwidth_default;
    case eq_display_kind::gain: break;
    }
    return eq_gain_default;
}

namespace {
// The band a row edits; none for the output gain or a band the module does not have.
template <class Module>
auto* eq_band_of(Module& module, const eq_display_row& row) {
    const auto bands = module.get_bands();
    return row.band < 0 || std::size_t(row.band) >= bands.size() ? nullptr : &bands[std::size_t(row.band)];
}
} // namespace

float eq_row_value(const dsp::sampler::eq_dsp_fx_module& module, const eq_display_row& row) {
    const dsp::sampler::dsp_eq_item* band = eq_band_of(module, row);
    if (!band) return eq_output_value(module);
    switch (row.kind) {
    case eq_display_kind::frequency: return eq_frequency_value(*band);
    case eq_display_kind::bandwidth: return eq_bandwidth_value(*band);
    case eq_display_kind::gain: break;
    }
    return eq_gain_value(*band);
}

void eq_row_apply(dsp::sampler::eq_dsp_fx_module& module, const eq_display_row& row, float x) {
    dsp::sampler::dsp_eq_item* band = eq_band_of(module, row);
    if (!band) {
        module.set_output_gain_normalized(x);
        return;
    }
    switch (row.kind) {
    case eq_display_kind::frequency: band->set_frequency_normalized(x); return;
    case eq_display_kind::gain: band->set_gain_normalized(x); return;
    case eq_display_kind::bandwidth: band->set_bandwidth_normalized(x); return;
    }
}

} // namespace VST::quendel
