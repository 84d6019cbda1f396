#include "editor/effects/saro_reverb_one_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "editor/effects/delay_view_rows.h"

namespace VST::quendel {

namespace {

using dsp::sampler::saro_reverb_one_dsp_fx_module;
using saro_reverb_row = fx_pair_row<saro_reverb_one_dsp_fx_module>;

// Through the module's entry, which also keeps the wet gain and raises the rebuild flag.
template <int32_t Index> void saro_reverb_set(saro_reverb_one_dsp_fx_module& m, float x) { m.set_parameter(Index, x); }

double saro_reverb_level(const saro_reverb_one_dsp_fx_module& m) {
    return (double(m.get_level().get_db()) + 120.0) / 120.0;
}
double saro_reverb_size(const saro_reverb_one_dsp_fx_module& m) {
    const auto& s = m.get_size();
    return (double(s.get_ms()) - s.get_minimum()) / (double(s.get_maximum()) - s.get_minimum());
}
double saro_reverb_spread(const saro_reverb_one_dsp_fx_module& m) { return double(m.get_spread()) * 0.01; }
double saro_reverb_hf_cut(const saro_reverb_one_dsp_fx_module& m) { return (double(m.get_hf_cut()) - 200.0) / 19800.0; }
double saro_reverb_pre_delay(const saro_reverb_one_dsp_fx_module& m) {
    const auto& p = m.get_pre_delay();
    return (double(p.get_ms()) - p.get_minimum()) / (double(p.get_maximum()) - p.get_minimum());
}
double saro_reverb_wet(const saro_reverb_one_dsp_fx_module& m) { return double(m.get_wet()) * 0.01; }

std::vector<saro_reverb_row> saro_reverb_rows() {
    using namespace VST::Controls;
    using M = saro_reverb_one_dsp_fx_module;
    constexpr float up = 2.0f, down = -2.0f;
    return {
        fx_display_row<M>(12, CRect(6, 55, 60, 66), 0, 120, -120, 1200, 1.0f, format_decibel, saro_reverb_set<0>,
                          saro_reverb_level, up),
        fx_display_row<M>(13, CRect(66, 55, 120, 66), 1, 39600, 400, 39600, 0.0f, format_time, saro_reverb_set<1>,
                          saro_reverb_size, down),
        fx_display_row<M>(14, CRect(126, 55, 180, 66), 2, 100, 0, 1000, 1.0f, format_percent_one_decimal,
                          saro_reverb_set<2>, saro_reverb_spread),
        fx_display_row<M>(15, CRect(186, 55, 240, 66), 3, 19800, 200, 19800, 1.0f, format_hertz, saro_reverb_set<3>,
                          saro_reverb_hf_cut, down),
        fx_display_row<M>(16, CRect(246, 55, 300, 66), 4, 300, 0, 3000, 0.0f, format_time, saro_reverb_set<4>,
                          saro_reverb_pre_delay, down),
        fx_display_row<M>(17, CRect(246, 122, 300, 134), 5, 100, 0, 1000, 1.0f, format_percent_one_decimal,
                          saro_reverb_set<5>, saro_reverb_wet),
        fx_knob_row<M>(22, CPoint(13, 71), 0, 1200, 1.0f, 1.0 / 3.0, saro_reverb_set<0>, saro_reverb_level, up),
        fx_knob_row<M>(23, CPoint(73, 71), 1, 39600, 0.0f, 3, saro_reverb_set<1>, saro_reverb_size, down),
        fx_knob_row<M>(24, CPoint(133, 71), 2, 1000, 1.0f, 1, saro_reverb_set<2>, saro_reverb_spread),
        fx_knob_row<M>(25, CPoint(193, 71), 3, 19800, 1.0f, 3, saro_reverb_set<3>, saro_reverb_hf_cut, down),
        fx_knob_row<M>(26, CPoint(253, 71), 4, 3000, 0.0f, 3, saro_reverb_set<4>, saro_reverb_pre_delay, down),
        fx_bar_row<M>(27, CRect(65, 121, 241, 135), 5, 1.0f, saro_reverb_set<5>, saro_reverb_wet),
    };
}

} // namespace

module_fx_edit_view* saro_reverb_one_module_edit_view::create(const fx_view_args& args) {
    auto* reverb = dynamic_cast<saro_reverb_one_dsp_fx_module*>(args.module);
    return reverb ? new saro_reverb_one_module_edit_view(args, *reverb) : nullptr;
}

saro_reverb_one_module_edit_view::saro_reverb_one_module_edit_view(const fx_view_args& args,
                                                                   saro_reverb_one_dsp_fx_module& reverb)
    : fx_paired_view(args, reverb, open_height_pixels) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Reverb", effect_type));
    const automation_item model = control_address(*this, 7, 0.0f);
    memory::intrusive_ptr<reverb_model_menu_ex> models(new reverb_model_menu_ex(engine, args.preset_context, model, 0));
    add_menu(make_menu_control(*this, looks, CRect(125, 21, 241, 35), tag_model_menu, models.get(), model,
                               CPoint(238, 172), CPoint(238, 186)));
    add_rows(saro_reverb_rows());
    reverb_step_hf_cut(pairs.control(tag_hf_cut_display));
    // The size and the wet mix read in red.
    constexpr CColor red{255, 0, 0, 255};
    for (int32_t tag : {tag_size_display, tag_wet_display})
        if (auto* d = dynamic_cast<automation_param_display*>(pairs.control(tag))) {
            d->unassigned_colour = red;
            d->setFontColor(red);
        }
    if (auto* d = dynamic_cast<automation_param_display*>(pairs.control(tag_wet_display))) d->bitmap_offsets[1] = CPoint(-3, -1);
    finish();
}

void saro_reverb_one_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        if (CBitmap* look = getBackground()) {
            const CPoint origin = bitmap_offsets[0];
            look->drawTransparent(context, size_, is_open() ? origin : CPoint(origin.x, origin.y + bitmap_open_height));
        }
        draw_controls(context);
        draw_saro_label(context, size_);
        if (is_selected()) draw_selection_frame(get_header_bitmap(), context, size_);
    }
    setDirty(false);
}

} // namespace VST::quendel
