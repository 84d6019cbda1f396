#pragma once
// The phase invert's view: the left and right polarity switches of a stereo chain, or the one
// switch of a mono chain, and the presets. The effect has no automatable parameter, so the
// switches write the module's channel mask and send nothing. It draws its own look: the
// background in one piece, the children, and over a selected view the opaque selection frame.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"

namespace VST::quendel {

class phase_invert_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 43;
    static constexpr int32_t effect_type = dsp::sampler::phase_invert_dsp_fx_module::type_id;
    static constexpr CPoint selection_frame{1, 240};
    enum tag : int32_t { tag_left = 11, tag_right = 12, tag_mono = 13 };

    static module_fx_edit_view* create(const fx_view_args& args);
    phase_invert_module_edit_view(const fx_view_args& args, dsp::sampler::phase_invert_dsp_fx_module& invert);

    void draw(CDrawContext* context) override;
    // A changed module is read again with its layout's switches.
    bool isDirty() const override;
    // After the children: the on/off button is enabled for a mono or a stereo chain only.
    void update(CDrawContext* context) override;
    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    CBitmap* get_second_background() const { return second_background; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::phase_invert_dsp_fx_module* module;
    CBitmap* second_background;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    VST::Controls::CVSTOnOffButton* left_button = nullptr;
    VST::Controls::CVSTOnOffButton* right_button = nullptr;
    VST::Controls::CVSTOnOffButton* mono_button = nullptr;
};

} // namespace VST::quendel
