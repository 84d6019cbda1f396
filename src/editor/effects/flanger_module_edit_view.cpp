#include "editor/effects/flanger_module_edit_view.h"

#include "editor/effects/modulated_delay_view_rows.h"

namespace VST::quendel {

module_fx_edit_view* flanger_module_edit_view::create(const fx_view_args& args) {
    auto* flanger = dynamic_cast<dsp::sampler::flanger_dsp_fx_module*>(args.module);
    return flanger ? new flanger_module_edit_view(args, *flanger) : nullptr;
}

flanger_module_edit_view::flanger_module_edit_view(const fx_view_args& args,
                                                   dsp::sampler::flanger_dsp_fx_module& flanger)
    : fx_paired_view(args, flanger, open_height_pixels) {
    using r = modulated_delay_role;
    // 4400 Hz by default.
    const float damp_default = 3400.0f / 19000.0f;
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Flanger", effect_type));
    add_rows({
        modulated_delay_display(r::amount, tag_amount_display, CRect(6, 35, 60, 46), 0, 0.15f),
        modulated_delay_display(r::frequency, tag_frequency_display, CRect(66, 35, 120, 46), 1, 0.028f),
    });
    add_menu(
        make_tempo_menu(*this, looks, args, CRect(66, 35, 120, 46), tag_tempo_menu, 7, default_note_position),
        fx_shown::synced);
    add_rows({
        modulated_delay_display(r::dry_wet_mix, tag_dry_wet_display, CRect(186, 102, 240, 114), 2, 1.0f),
        modulated_delay_sync(tag_sync_button, 6),
        modulated_delay_display(r::hf_damp, tag_hf_damp_display, CRect(126, 35, 180, 46), 3, damp_default),
        modulated_delay_display(r::feedback, tag_feedback_display, CRect(186, 35, 240, 46), 4, 0.54f),
        modulated_delay_display(r::spread, tag_spread_display, CRect(246, 35, 300, 46), 5, 0.02f),
        modulated_delay_knob(r::amount, tag_amount_knob, CPoint(13, 51), 0, 0.15f),
        modulated_delay_knob(r::frequency, tag_frequency_knob, CPoint(73, 51), 1, 0.028f),
        modulated_delay_knob(r::hf_damp, tag_hf_damp_knob, CPoint(133, 51), 3, damp_default),
        modulated_delay_knob(r::feedback, tag_feedback_knob, CPoint(193, 51), 4, 0.54f),
        modulated_delay_knob(r::spread, tag_spread_knob, CPoint(253, 51), 5, 0.02f),
        modulated_delay_bar(tag_dry_wet_bar, 2, 1.0f),
    });
    show_when({tag_frequency_display, tag_frequency_knob}, fx_shown::free_running);
    show_when({tag_spread_display, tag_spread_knob}, fx_shown::stereo);
    finish();
}

bool flanger_module_edit_view::synced() const {
    return module->option_word.has_bits(dsp::sampler::modulated_delay_dsp_fx_module::option_sync);
}

} // namespace VST::quendel
