#pragma once
// The AHDSR envelope's view in the module rack: the envelope picture with its time and level
// zoom (and the button that resets both), the ten displays of the envelope's times, curves and
// levels, and the module's retrigger switch. Open 118 rows, folded 18. GUI thread only.
#include <array>
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/ahdsr_dsp_module.h"

namespace VST::Controls {
class CVSTKickButton;
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class vst_ahdsr_display;
}

namespace VST::quendel {

class ahdsr_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 118;
    static constexpr int32_t tag_attack_time = 2;
    static constexpr int32_t tag_attack_curve = 3;
    static constexpr int32_t tag_hold_level = 4;
    static constexpr int32_t tag_hold_time = 5;
    static constexpr int32_t tag_decay_time = 6;
    static constexpr int32_t tag_decay_curve = 7;
    static constexpr int32_t tag_sustain_time = 8;
    static constexpr int32_t tag_sustain_level = 9;
    static constexpr int32_t tag_release_time = 10;
    static constexpr int32_t tag_release_curve = 11;
    static constexpr int32_t tag_time_zoom = 12;
    static constexpr int32_t tag_level_zoom = 13;
    static constexpr int32_t tag_retrigger = 14;
    static constexpr int32_t tag_zoom_reset = 16;
    static constexpr int32_t tag_presets = 17;
    static constexpr int32_t bypass_parameter = 11;

    // The view of a module of type 1 that is an AHDSR module; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    ahdsr_module_edit_view(const module_view_args& args, dsp::sampler::ahdsr_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;

    VST::Controls::vst_ahdsr_display* get_envelope() const { return envelope; }
    // The value displays of tags 2 to 11, and the two zoom displays, in tag order.
    const std::array<VST::Controls::CVSTParamDisplayDeluxe*, 12>& get_displays() const { return displays; }
    VST::Controls::CVSTOnOffButton* get_retrigger() const { return retrigger; }
    VST::Controls::CVSTKickButton* get_zoom_reset() const { return zoom_reset; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::ahdsr_dsp_module& envelope_module;
    VST::Controls::vst_ahdsr_display* envelope = nullptr;
    std::array<VST::Controls::CVSTParamDisplayDeluxe*, 12> displays{};
    VST::Controls::CVSTOnOffButton* retrigger = nullptr;
    VST::Controls::CVSTKickButton* zoom_reset = nullptr;
};

} // namespace VST::quendel
