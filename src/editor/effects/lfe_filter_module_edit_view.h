#pragma once
// The two crossover filters' views: the LFE filter (type 53) and the satellites filter (type 54)
// share one design of a frequency display, a slope menu and a volume display; the LFE view adds
// the downmix switch in the title strip beside the presets. Every edit goes into the module
// first and the value the module then holds is sent on with 0x10031; the downmix switch is no
// parameter and sends nothing.
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class crossover_filter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    // 120 Hz over 10..300 Hz.
    static constexpr float frequency_default = 110.0f / 290.0f;
    enum tag : int32_t {
        tag_frequency = 11,
        tag_slope = 12,
        tag_volume = 22,
        tag_downmix = 23,
    };

    crossover_filter_module_edit_view(const fx_view_args& args, dsp::sampler::crossover_filter_dsp_fx_module& filter,
                                      const char* preset_folder, int32_t category, bool with_downmix);

    void show_controls();
    void update_controls() override;

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_vst_option_menu* get_slope_menu() const { return slope_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::crossover_filter_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* frequency = nullptr;
    automation_vst_option_menu* slope_menu = nullptr;
    automation_param_display* volume = nullptr;
    VST::Controls::CVSTOnOffButton* downmix = nullptr;
};

class lfe_filter_module_edit_view : public crossover_filter_module_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::lfe_filter_dsp_fx_module::type_id;
    static module_fx_edit_view* create(const fx_view_args& args);
    lfe_filter_module_edit_view(const fx_view_args& args, dsp::sampler::lfe_filter_dsp_fx_module& filter)
        : crossover_filter_module_edit_view(args, filter, "com.files.main/presets/LFE filter", effect_type, true) {}
};

class satellites_filter_module_edit_view : public crossover_filter_module_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::satellites_filter_dsp_fx_module::type_id;
    static module_fx_edit_view* create(const fx_view_args& args);
    satellites_filter_module_edit_view(const fx_view_args& args, dsp::sampler::satellites_filter_dsp_fx_module& filter)
        : crossover_filter_module_edit_view(args, filter, "com.files.main/presets/Satellites filter", effect_type,
                                            false) {}
};

} // namespace VST::quendel
