#pragma once
// The chromatic tuner's view: its presets alone in a 122-row panel; the signal passes unchanged.
#include "editor/effects/fx_edit_view_list.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class chromatic_tuner_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::chromatic_tuner_dsp_fx_module::type_id;

    static module_fx_edit_view* create(const fx_view_args& args);
    chromatic_tuner_module_edit_view(const fx_view_args& args, dsp::sampler::chromatic_tuner_dsp_fx_module& tuner);

    // A changed module: the bypass read back, the flag cleared, dirty; otherwise the base.
    bool isDirty() const override;
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

private:
    dsp::sampler::chromatic_tuner_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
};

} // namespace VST::quendel
