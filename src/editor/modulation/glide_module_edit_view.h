#pragma once
// The glide's view in the module rack: its time and two switches in the header row (usable
// while folded), and in the open part its curve with a picture of it and its range. Open 58
// rows, folded 18. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/glide_dsp_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class curve_display;
}

namespace VST::quendel {

class automation_param_display;

class glide_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 58;
    static constexpr int32_t tag_time = 2;
    static constexpr int32_t tag_curve = 3;
    static constexpr int32_t tag_per_semitone = 4;
    static constexpr int32_t tag_curve_picture = 5;
    static constexpr int32_t tag_range = 6;
    static constexpr int32_t tag_presets = 7;
    static constexpr int32_t tag_legato = 8;
    static constexpr int32_t bypass_parameter = 5;
    // 100 ms.
    static constexpr float time_default = 0.00101010f;

    // The view of a module of type 2 that is a glide module; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    glide_module_edit_view(const module_view_args& args, dsp::sampler::glide_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;
    // The picture's span 0..1 and the module's curve.
    void update_curve();

    automation_param_display* get_time() const { return time; }
    automation_param_display* get_curve() const { return curve; }
    automation_param_display* get_range() const { return range; }
    VST::Controls::CVSTOnOffButton* get_per_semitone() const { return per_semitone; }
    VST::Controls::CVSTOnOffButton* get_legato() const;
    VST::Controls::curve_display* get_curve_picture() const { return picture; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::glide_dsp_module& glide;
    automation_param_display* time = nullptr;
    automation_param_display* curve = nullptr;
    VST::Controls::CVSTOnOffButton* per_semitone = nullptr;
    automation_on_off_button* legato = nullptr;
    VST::Controls::curve_display* picture = nullptr;
    automation_param_display* range = nullptr;
};

} // namespace VST::quendel
