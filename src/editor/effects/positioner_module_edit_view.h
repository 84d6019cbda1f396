#pragma once
// The positioner's view: one pad whose handle stores a horizontal and a vertical position in
// the module. It has no presets and no automatable parameter; its base is built on an empty
// address, so its on/off report names only the module.
#include "editor/effects/fx_edit_view_list.h"
#include "fx/utility/positioner_dsp_fx_module.h"

namespace VST::Controls {
class CVST2DControl;
class CVSTSlaveControl;
}

namespace VST::quendel {

class positioner_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 126;
    static constexpr int32_t effect_type = dsp::sampler::positioner_dsp_fx_module::type_id;
    static constexpr CPoint handle_look{402, 1};
    static constexpr int32_t handle_width = 28;
    static constexpr int32_t handle_height = 21;
    enum tag : int32_t { tag_pad = 10, tag_horizontal = 11, tag_vertical = 12 };

    static module_fx_edit_view* create(const fx_view_args& args);
    positioner_module_edit_view(const fx_view_args& args, dsp::sampler::positioner_dsp_fx_module& positioner);

    bool isDirty() const override;
    void update_visibility();
    void update_controls() override;

    VST::Controls::CVST2DControl* get_pad() const { return pad; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override {
        update_visibility();
        setDirty(true);
    }

private:
    dsp::sampler::positioner_dsp_fx_module* module;
    VST::Controls::CVST2DControl* pad = nullptr;
    VST::Controls::CVSTSlaveControl* vertical = nullptr;
    VST::Controls::CVSTSlaveControl* horizontal = nullptr;
};

} // namespace VST::quendel
