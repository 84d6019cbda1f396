#pragma once
// The level meter pro's view: one two-level bar per channel (its RMS lit, the span up to its
// peak in the difference colour), stacked in a 43-row band, and two readouts, the highest peak
// and the highest RMS, each reset by a click. No parameters: the view polls the module's meters
// at every idle and lays its bars out again when the module changed.
#include <array>

#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/tool_meter_stack.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"

namespace VST::Controls {
class difference_meter;
class dynamic_option_menu_ex;
} // namespace VST::Controls

namespace VST::quendel {

class mixer_peak_info;

class level_meter_pro_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 105;
    static constexpr int32_t effect_type = dsp::sampler::level_meter_pro_dsp_fx_module::type_id;
    enum tag : int32_t { tag_peak_readout = 12, tag_rms_readout = 13, tag_first_bar = 31 };
    static const stack_form stack;

    static module_fx_edit_view* create(const fx_view_args& args);
    level_meter_pro_module_edit_view(const fx_view_args& args, dsp::sampler::level_meter_pro_dsp_fx_module& meter);

    bool isDirty() const override;
    // A redraw of the bars alone copies them from the kept pictures.
    void draw(CDrawContext* context) override;
    bool paints_whole_clip(CDrawContext* context) override;
    const kept_stack& get_kept_stack() const { return kept; }
    void update_controls() override;
    void layout_meters();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    mixer_peak_info* get_peak_readout() const { return peak_readout; }
    mixer_peak_info* get_rms_readout() const { return rms_readout; }
    VST::Controls::difference_meter* get_bar(std::size_t i) const { return bars[i]; }
    int32_t get_laid_out() const { return laid_out; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { layout_meters(); }

private:
    void poll_meters();

    dsp::sampler::level_meter_pro_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    mixer_peak_info* peak_readout = nullptr;
    mixer_peak_info* rms_readout = nullptr;
    std::array<VST::Controls::difference_meter*, stack_bars> bars{};
    std::array<VST::Controls::CVSTControl*, stack_bars> bar_controls{};
    int32_t laid_out = 0;
    kept_stack kept;
};

} // namespace VST::quendel
