#pragma once
// The XY panorama's view: where the left and where the right input lie between the outputs,
// as two displays, and the span between them on a difference meter. Pan left is parameter 0
// and, under a second name, parameter 2: an edit of it is reported under both.
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"

namespace VST::Controls {
class difference_meter;
}

namespace VST::quendel {

class xy_panorama_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 50;
    static constexpr int32_t effect_type = dsp::sampler::xy_panorama_dsp_fx_module::type_id;
    static constexpr CPoint meter_look{238, 833};
    static constexpr int32_t meter_lit_offset = 12;
    static constexpr uint32_t meter_style = 0x4000009;
    enum tag : int32_t { tag_pan_left = 11, tag_pan_right = 12, tag_meter = 15 };

    static module_fx_edit_view* create(const fx_view_args& args);
    xy_panorama_module_edit_view(const fx_view_args& args, dsp::sampler::xy_panorama_dsp_fx_module& xy);

    bool isDirty() const override;
    // After the children: the on/off button is enabled only for two channels.
    void update(CDrawContext* context) override;
    void update_visibility();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::difference_meter* get_meter() const { return meter; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::xy_panorama_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<dsp::sampler::xy_panorama_dsp_fx_module> pairs;
    VST::Controls::difference_meter* meter = nullptr;
};

} // namespace VST::quendel
