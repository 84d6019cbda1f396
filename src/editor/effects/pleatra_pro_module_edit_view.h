#pragma once
// The view of the pro convolution reverb "pleatra" (type 49): the main page adds to the LE
// panel's shaping, EQ and levels the pitch, tempo and tempo sync of the impulse, reverse,
// cross-channel paths, the pitch-and-time option and the impulse's original tempo with its
// analysis on request; the placement page and the info page are the LE panel's. The preset
// menu keeps the dry and wet levels while "keep dry/wet" is checked, and two small buttons step
// through the presets. Every message is passed on to the panel's listener.
#include "editor/effects/pleatra_view_parts.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

namespace VST::quendel {

class pleatra_pro_module_edit_view : public pleatra_panel {
public:
    static constexpr int32_t effect_type = dsp::sampler::pleatra_pro_dsp_fx_module::type_id;
    static constexpr const char* preset_folder = "com.files.main/presets/Pleatra";
    static constexpr const char* analyse_question = "are you sure to analyse the bpm of this audio file?";
    static constexpr const char* analyse_title = "Request!";
    enum pro_tag : int32_t {
        tag_cross_channel = 81,
        tag_reverse = 82,
        tag_pitch = 86,
        tag_tempo = 87,
        tag_pitch_time = 88,
        tag_sync = 89,
        tag_original_bpm = 90,
        tag_analyse = 865,
        tag_previous_preset = 3,
        tag_next_preset = 4,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    pleatra_pro_module_edit_view(const fx_view_args& args, dsp::sampler::pleatra_pro_dsp_fx_module& reverb);

    void update_controls() override;
    void update_visibility() override;
    int32_t message(int32_t id, void* data) override;

    dsp::sampler::pleatra_pro_dsp_fx_module* get_typed_module() const { return module; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }
    void after_impulse_loaded() override;

private:
    void analyse_tempo();

    dsp::sampler::pleatra_pro_dsp_fx_module* module;
    fx_view_pairs<dsp::sampler::pleatra_pro_dsp_fx_module> pro_pairs;
    VST::Controls::CVSTOnOffButton* cross_channel_switch = nullptr;
    VST::Controls::CVSTOnOffButton* pitch_time_switch = nullptr;
    std::vector<VST::Controls::CVSTControl*> step_buttons;
};

} // namespace VST::quendel
