#pragma once
// The analog clipper's view: threshold, gain, amount, rate and output gain pairs (the
// threshold's knob shows the cube of its position, the rate's the cube root), the sync button
// and the note-value menu that takes the rate's place while the rate follows the tempo.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"

namespace VST::quendel {

class analog_clipper_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 97;
    static constexpr int32_t effect_type = dsp::sampler::analog_clipper_dsp_fx_module::type_id;
    static constexpr int32_t default_note_value = 11;
    enum tag : int32_t {
        tag_threshold_display = 11,
        tag_gain_display = 12,
        tag_amount_display = 13,
        tag_frequency_display = 14,
        tag_tempo_menu = 15,
        tag_sync_button = 16,
        tag_output_display = 17,
        tag_threshold_knob = 21,
        tag_gain_knob = 22,
        tag_amount_knob = 23,
        tag_frequency_knob = 24,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    analog_clipper_module_edit_view(const fx_view_args& args, dsp::sampler::analog_clipper_dsp_fx_module& clipper);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_tempo_menu() const { return tempo_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    bool synced() const;

    dsp::sampler::analog_clipper_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::analog_clipper_dsp_fx_module> pairs;
    automation_vst_option_menu* tempo_menu = nullptr;
    automation_on_off_button* sync_button = nullptr;
};

} // namespace VST::quendel
