#pragma once
// The reference tone's view: the tone's level and its concert pitch (the frequency of A3) as
// displays, its key as a note menu and two buttons that step the key a semitone down or up.
// The key buttons and the menu set the module's key directly and send no parameter change.
#include "editor/effects/fx_edit_view_list.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"

namespace VST::Controls {
class CVSTKickButton;
class dynamic_option_menu_ex;
class vst_option_menu;
} // namespace VST::Controls

namespace VST::quendel {

class automation_param_display;
class reference_tone_key_menu;

class reference_tone_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::reference_tone_dsp_fx_module::type_id;
    enum tag : int32_t { tag_volume = 3, tag_pitch = 4, tag_key_menu = 5, tag_key_down = 6, tag_key_up = 7 };

    static module_fx_edit_view* create(const fx_view_args& args);
    reference_tone_module_edit_view(const fx_view_args& args, dsp::sampler::reference_tone_dsp_fx_module& tone);

    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_param_display* get_volume_display() const { return volume; }
    automation_param_display* get_pitch_display() const { return pitch; }
    VST::Controls::vst_option_menu* get_key_control() const { return key_control; }
    reference_tone_key_menu* get_key_menu() const { return key_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    void step_key(int32_t direction);

    dsp::sampler::reference_tone_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* volume = nullptr;
    automation_param_display* pitch = nullptr;
    VST::Controls::vst_option_menu* key_control = nullptr;
    reference_tone_key_menu* key_menu = nullptr;  // held by its control
    VST::Controls::CVSTKickButton* key_down = nullptr;
    VST::Controls::CVSTKickButton* key_up = nullptr;
};

} // namespace VST::quendel
