#pragma once
// The level meter's view: one bar per channel of the chain, stacked in a 22-row band, and the
// readout of the highest peak of all channels, which a click resets. No parameters: the view
// polls the module's meters at every idle and lays its bars out again when the module changed
// (a new channel layout among others).
#include <array>

#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/tool_meter_stack.h"
#include "fx/utility/level_meter_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class mixer_peak_info;
class vu_meter;

class level_meter_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::level_meter_dsp_fx_module::type_id;
    enum tag : int32_t { tag_readout = 12, tag_first_bar = 31 };
    static const stack_form stack;

    static module_fx_edit_view* create(const fx_view_args& args);
    level_meter_module_edit_view(const fx_view_args& args, dsp::sampler::level_meter_dsp_fx_module& meter);

    // The bars of the meters with a new value (their marks cleared) and the readout; a changed
    // module lays the bars out again.
    bool isDirty() const override;
    void update_controls() override;
    void layout_meters();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    mixer_peak_info* get_readout() const { return readout; }
    vu_meter* get_bar(std::size_t i) const { return bars[i]; }
    int32_t get_laid_out() const { return laid_out; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { layout_meters(); }

private:
    void poll_meters();

    dsp::sampler::level_meter_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    mixer_peak_info* readout = nullptr;
    std::array<vu_meter*, stack_bars> bars{};
    std::array<VST::Controls::CVSTControl*, stack_bars> bar_controls{};
    int32_t laid_out = 0;
};

} // namespace VST::quendel
