#include "editor/effects/chorus_module_edit_view.h"

#include "editor/effects/modulated_delay_view_rows.h"

namespace VST::quendel {

module_fx_edit_view* chorus_module_edit_view::create(const fx_view_args& args) {
    auto* chorus = dynamic_cast<dsp::sampler::chorus_dsp_fx_module*>(args.module);
    return chorus ? new chorus_module_edit_view(args, *chorus) : nullptr;
}

chorus_module_edit_view::chorus_module_edit_view(const fx_view_args& args,
                                                 dsp::sampler::chorus_dsp_fx_module& chorus)
    : fx_paired_view(args, chorus, open_height_pixels) {
    using r = modulated_delay_role;
    preset_menu =
        add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Chorus", effect_type));
    add_rows({
        modulated_delay_display(r::amount, tag_amount_display, CRect(18, 35, 72, 46), 0, 0.3f),
        modulated_delay_display(r::frequency, tag_frequency_display, CRect(90, 35, 144, 46), 1, 0.05f),
    });
    add_menu(
        make_tempo_menu(*this, looks, args, CRect(90, 35, 144, 46), tag_tempo_menu, 6, default_note_position),
        fx_shown::synced);
    // 14000 Hz by default.
    add_rows({
        modulated_delay_display(r::hf_damp, tag_hf_damp_display, CRect(162, 35, 216, 46), 2, 13.0f / 19.0f),
        modulated_delay_display(r::spread, tag_spread_display, CRect(234, 35, 288, 46), 3, 1.0f),
        modulated_delay_display(r::dry_wet_mix, tag_dry_wet_display, CRect(186, 102, 240, 114), 4, 0.5f),
        modulated_delay_sync(tag_sync_button, 5),
        modulated_delay_knob(r::amount, tag_amount_knob, CPoint(25, 51), 0, 0.3f),
        modulated_delay_knob(r::frequency, tag_frequency_knob, CPoint(97, 51), 1, 0.05f),
        modulated_delay_knob(r::hf_damp, tag_hf_damp_knob, CPoint(169, 51), 2, 13.0f / 19.0f),
        modulated_delay_knob(r::spread, tag_spread_knob, CPoint(241, 51), 3, 1.0f),
        modulated_delay_bar(tag_dry_wet_bar, 4, 0.5f),
    });
    show_when({tag_frequency_display, tag_frequency_knob}, fx_shown::free_running);
    show_when({tag_spread_display, tag_spread_knob}, fx_shown::stereo);
    finish();
}

bool chorus_module_edit_view::synced() const {
    return module->option_word.has_bits(dsp::sampler::modulated_delay_dsp_fx_module::option_sync);
}

} // namespace VST::quendel
