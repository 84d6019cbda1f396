#pragma once
// The calibration's view: the test signal's level, the menu of the three signals, the menu of
// the chain's channels (all of them or one) and one bar per channel, stacked in a 22-row band
// below. The menus write their parameters themselves; the channel menu is built again from the
// module's configuration whenever the module changed and each time it opens.
#include <array>

#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/tool_meter_stack.h"
#include "engine/tools/calibration_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
class vst_option_menu;
} // namespace VST::Controls

namespace VST::quendel {

class automation_param_display;
class calibration_type_menu_ex;
class channel_select_menu_ex;
class vu_meter;

class calibration_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 89;
    static constexpr int32_t effect_type = dsp::sampler::calibration_dsp_fx_module::type_id;
    enum tag : int32_t { tag_level = 3, tag_signal_menu = 4, tag_channel_menu = 5, tag_first_bar = 31 };
    static const stack_form stack;

    static module_fx_edit_view* create(const fx_view_args& args);
    calibration_module_edit_view(const fx_view_args& args, dsp::sampler::calibration_dsp_fx_module& calibration);

    bool isDirty() const override;
    // A redraw of the bars alone copies them from the kept pictures.
    void draw(CDrawContext* context) override;
    bool paints_whole_clip(CDrawContext* context) override;
    const kept_stack& get_kept_stack() const { return kept; }
    void update_controls() override;
    void update_layout();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_param_display* get_level_display() const { return level; }
    VST::Controls::vst_option_menu* get_signal_control() const { return signal_control; }
    VST::Controls::vst_option_menu* get_channel_control() const { return channel_control; }
    calibration_type_menu_ex* get_signal_menu() const { return signal_menu; }
    channel_select_menu_ex* get_channel_menu() const { return channel_menu; }
    vu_meter* get_bar(std::size_t i) const { return bars[i]; }
    int32_t get_laid_out() const { return laid_out; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_layout(); }

private:
    void poll_meters();
    // Every bar draws as the plain meter: only then are they copied.
    bool plain_bars() const;

    dsp::sampler::calibration_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* level = nullptr;
    VST::Controls::vst_option_menu* signal_control = nullptr;
    VST::Controls::vst_option_menu* channel_control = nullptr;
    // Held by their controls; the view keeps a reference of its own to reach them.
    calibration_type_menu_ex* signal_menu = nullptr;
    channel_select_menu_ex* channel_menu = nullptr;
    std::array<vu_meter*, stack_bars> bars{};
    std::array<VST::Controls::CVSTControl*, stack_bars> bar_controls{};
    int32_t laid_out = 0;
    kept_stack kept;
};

} // namespace VST::quendel
