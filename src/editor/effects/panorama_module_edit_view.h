#pragma once
// The panorama's view: balance, spread, amount and the auto-pan rate, each a display and a
// knob; the sync button, and the note-value menu that takes the rate's place while the rate
// follows the tempo. The on/off button works only on two channels, where the effect acts.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/utility/panorama_dsp_fx_module.h"

namespace VST::quendel {

class panorama_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::panorama_dsp_fx_module::type_id;
    // The tempo menu starts at the note value "1".
    static constexpr int32_t default_note_position = 17;
    enum tag : int32_t {
        tag_balance_display = 11,
        tag_spread_display = 12,
        tag_amount_display = 13,
        tag_frequency_display = 14,
        tag_tempo_menu = 15,
        tag_sync_button = 16,
        tag_balance_knob = 21,
        tag_spread_knob = 22,
        tag_amount_knob = 23,
        tag_frequency_knob = 24,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    panorama_module_edit_view(const fx_view_args& args, dsp::sampler::panorama_dsp_fx_module& panorama);

    void update_visibility();
    void update_controls() override;
    // After the children: the on/off button is enabled only for two channels.
    void update(CDrawContext* context) override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_tempo_menu() const { return tempo_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    bool synced() const;

    dsp::sampler::panorama_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::panorama_dsp_fx_module> pairs;
    automation_vst_option_menu* tempo_menu = nullptr;
    VST::Controls::CVSTOnOffButton* sync_button = nullptr;
};

} // namespace VST::quendel
