#include "editor/effects/saro_volume_module_edit_view.h"

#include "editor/effects/delay_view_rows.h"

namespace VST::quendel {

namespace {

using dsp::sampler::saro_volume_dsp_fx_module;

// The module's entry sets the volume and its glide target together.
void saro_volume_set(saro_volume_dsp_fx_module& m, float x) { m.set_parameter(0, x); }
double saro_volume_get(const saro_volume_dsp_fx_module& m) { return (double(m.get_volume().get_db()) + 12.0) / 24.0; }

} // namespace

module_fx_edit_view* saro_volume_module_edit_view::create(const fx_view_args& args) {
    auto* volume = dynamic_cast<saro_volume_dsp_fx_module*>(args.module);
    return volume ? new saro_volume_module_edit_view(args, *volume) : nullptr;
}

saro_volume_module_edit_view::saro_volume_module_edit_view(const fx_view_args& args,
                                                           saro_volume_dsp_fx_module& volume)
    : fx_paired_view(args, volume, open_height_pixels) {
    using M = saro_volume_dsp_fx_module;
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Volume", effect_type));
    add_rows({
        fx_display_row<M>(tag_volume_display, CRect(143, 40, 197, 51), 0, 24, -12, 240, 0.5f,
                          VST::Controls::format_decibel, saro_volume_set, saro_volume_get),
        fx_knob_row<M>(tag_volume_knob, CPoint(97, 19), 0, 240, 0.5f, 1, saro_volume_set, saro_volume_get),
    });
    finish();
}

void saro_volume_module_edit_view::draw(CDrawContext* context) {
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
