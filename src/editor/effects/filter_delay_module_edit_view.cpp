#include "editor/effects/filter_delay_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/value_steps.h"
#include "controls/vu_meter.h"

namespace VST::quendel {

namespace {

using dsp::sampler::filter_delay_dsp_fx_module;
using VST::Controls::CVSTControl;

constexpr double filter_delay_band_span = 19990.0;
constexpr CPoint filter_delay_cut_look{1, 1320};
constexpr CPoint filter_delay_bar_look{1, 1350};
constexpr int32_t filter_delay_bar_lit = 14;

double filter_delay_place(double hz) { return (hz - 10.0) / filter_delay_band_span; }

sheet_display_form filter_delay_cut_form(CRect rect, int32_t tag, int32_t parameter) {
    // The low cut's pictures, and the hi cut's beside them.
    const CPoint look(parameter == 12 ? filter_delay_cut_look.x : filter_delay_cut_look.x + 169, filter_delay_cut_look.y);
    sheet_display_form f;
    f.rect = rect;
    f.tag = tag;
    f.parameter = parameter;
    f.scale = filter_delay_band_span;
    f.offset = 10;
    f.steps = filter_delay_band_span;
    f.format = VST::Controls::format_hertz;
    f.look = look;
    f.dragged = CPoint(look.x + 56, look.y);
    f.typed = CPoint(look.x + 112, look.y);
    f.step = step_value_by_magnitude;
    return f;
}

void filter_delay_show(CVSTControl* c, bool shown) {
    if (c && c->isVisible() != shown) c->setVisible(shown);
}

void filter_delay_place_at(CVSTControl* c, const CRect& r) {
    if (c && !(c->getViewSize() == r)) c->setViewSize(r, true);
}

} // namespace

float filter_delay_module_edit_view::bar_position(double hz) {
    return float(std::cbrt(double(unit(filter_delay_place(hz)))));
}

module_fx_edit_view* filter_delay_module_edit_view::create(const fx_view_args& args) {
    auto* delay = dynamic_cast<filter_delay_dsp_fx_module*>(args.module);
    return delay ? new filter_delay_module_edit_view(args, *delay) : nullptr;
}

filter_delay_module_edit_view::filter_delay_module_edit_view(const fx_view_args& args,
                                                             filter_delay_dsp_fx_module& delay)
    : delay_module_edit_view(args, delay, {92, stereo_height, 81, 126, 144, 359},
                             "com.files.main/presets/Filter Delay", effect_type),
      filter(&delay) {
    const auto bar_at = [this](CRect rect, int32_t tag) {
        auto* meter = add_control(new VST::Controls::difference_meter(
            rect, tag, get_header_bitmap(), filter_delay_bar_look, filter_delay_bar_lit, 1.0f, 0.0f, 1,
            VST::Controls::meter_style::horizontal | VST::Controls::meter_style::no_drift, nullptr));
        // Ends that differ from any stored ones at the first read.
        meter->first_level = -1.0f;
        meter->second_level = -1.0f;
        return meter;
    };
    build_groups(args, true);
    bands[0].low = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(5, 90, 61, 116), tag_stereo_low, 12)));
    bands[0].high = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(245, 90, 301, 116), tag_stereo_high, 13)));
    bands[1].low = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(5, 56, 61, 82), tag_mono_low, 12)));
    bands[1].high = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(245, 56, 301, 82), tag_mono_high, 13)));
    bands[0].bar = bar_at(CRect(65, 96, 241, 110), tag_stereo_bar);
    bands[1].bar = bar_at(CRect(65, 62, 241, 76), tag_mono_bar);
    build_list(args);
    bands[2].low = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(5, 60, 61, 86), tag_list_low, 12)));
    bands[2].high = add_control(make_sheet_display(*this, looks, filter_delay_cut_form(CRect(245, 60, 301, 86), tag_list_high, 13)));
    bands[2].bar = bar_at(CRect(65, 66, 241, 80), tag_list_bar);
    for (band_set& b : bands) {
        b.low->setDefaultValue(0.0f);
        b.high->setDefaultValue(1.0f);
    }
    finish();
}

VST::Controls::difference_meter* filter_delay_module_edit_view::bar(int32_t tag) const {
    for (const band_set& b : bands)
        if (b.bar && b.bar->getTag() == tag) return b.bar;
    return nullptr;
}

void filter_delay_module_edit_view::hide_band() {
    for (const band_set& b : bands)
        for (CVSTControl* c : {b.low, b.high, static_cast<CVSTControl*>(b.bar)}) filter_delay_show(c, false);
}

void filter_delay_module_edit_view::arrange_band(int32_t layout_id, int32_t channels) {
    const int32_t shown = layout_id == 1 ? 0 : layout_id == 0 ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        for (CVSTControl* c : {bands[i].low, bands[i].high, static_cast<CVSTControl*>(bands[i].bar)})
            filter_delay_show(c, i == shown);
    if (shown != 2) return;
    // Below the row places, counted from the view's corner as the rows are.
    const CCoord x = size_.left;
    const CCoord y = size_.top + delay_row_pitch * std::max(0, channels);
    filter_delay_place_at(bands[2].low, CRect(x + 5, y + 45, x + 61, y + 71));
    filter_delay_place_at(bands[2].high, CRect(x + 245, y + 45, x + 301, y + 71));
    filter_delay_place_at(bands[2].bar, CRect(x + 65, y + 51, x + 241, y + 65));
}

void filter_delay_module_edit_view::update_band() {
    const float low = unit(filter_delay_place(filter->get_low_cut()));
    const float high = unit(filter_delay_place(filter->get_hi_cut()));
    const float start = bar_position(filter->get_low_cut());
    const float end = bar_position(filter->get_hi_cut());
    for (const band_set& b : bands) {
        b.low->setValue(low);
        b.high->setValue(high);
        if (b.bar->first_level != start || b.bar->second_level != end) {
            b.bar->first_level = start;
            b.bar->second_level = end;
            b.bar->setDirty(true);
        }
    }
}

bool filter_delay_module_edit_view::band_changed(platform::gui::CControl* control) {
    const int32_t t = control->getTag();
    const bool low = t == tag_stereo_low || t == tag_mono_low || t == tag_list_low;
    const bool high = t == tag_stereo_high || t == tag_mono_high || t == tag_list_high;
    if (!low && !high) return false;
    float v = fx_control_input(control->getValue());
    if (low) {
        // Dragged past the other end, it stops there.
        const float limit = unit(filter_delay_place(filter->get_hi_cut()));
        if (v > limit) v = limit;
        filter->set_low_cut(v);
    } else {
        const float limit = unit(filter_delay_place(filter->get_low_cut()));
        if (v < limit) v = limit;
        filter->set_hi_cut(v);
    }
    update_controls();
    if (low)
        send_parameter_change(12, unit(filter_delay_place(filter->get_low_cut())));
    else
        send_parameter_change(13, unit(filter_delay_place(filter->get_hi_cut())));
    return true;
}

} // namespace VST::quendel
