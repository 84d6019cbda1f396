#pragma once
// The flexible envelope's view in the module rack: the breakpoint display with a time ruler
// above it and a scroller below, the zoom (1 to 400 ms per pixel) and zoom to fit, the level,
// time and curve of the one selected marker, and the loop, tempo-sync, bipolar and module
// switches. The zoom and the scroll live in the display: a view built anew fits the whole
// envelope and starts at time 0. Open 168 rows, folded 18. GUI thread only.
#include <cstdint>

#include "editor/modulation/module_edit_view.h"
#include "modulation/flexible_ahdsr_dsp_module.h"

namespace VST::Controls {
class CVSTKickButton;
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class dynamic_slider;
}

namespace VST::quendel {

class display_move_area_ex;
class free_envelope_display;

class flexible_ahdsr_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 168;
    static constexpr int32_t tag_zoom = 12;
    static constexpr int32_t tag_switch = 14;
    static constexpr int32_t tag_loop = 15;
    static constexpr int32_t tag_fit = 16;
    static constexpr int32_t tag_scroller = 17;
    static constexpr int32_t tag_ruler = 18;
    static constexpr int32_t tag_level = 21;
    static constexpr int32_t tag_time = 22;
    static constexpr int32_t tag_curve = 23;
    static constexpr int32_t tag_presets = 24;
    static constexpr int32_t tag_sync = 25;
    static constexpr int32_t tag_bipolar = 26;
    static constexpr int32_t bypass_parameter = 4;
    static constexpr int32_t message_display_changed = 256;
    static constexpr double ruler_end = 99000.0;

    // The view of a module of type 3 that is a flexible envelope; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    flexible_ahdsr_module_edit_view(const module_view_args& args, dsp::sampler::flexible_ahdsr_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;
    // 256 from the display: the selected marker's values; a preset: everything, and a fit.
    int32_t message(int32_t id, void* data) override;

    // The level display's range (-100..100 % while bipolar), the display's look and the time
    // display's converter (note values in tempo sync).
    void apply_display_mode();
    // The one selected marker into the three displays, or the three disabled.
    void show_selected_marker();
    void update_scroll_ranges();
    // The zoom display's value as the zoom, the left edge's time kept where it can.
    void apply_zoom();
    void zoom_to_fit();

    free_envelope_display* get_display() const { return display; }
    display_move_area_ex* get_ruler() const { return ruler; }
    VST::Controls::dynamic_slider* get_scroller() const { return scroller; }
    VST::Controls::CVSTParamDisplayDeluxe* get_zoom() const { return zoom; }
    VST::Controls::CVSTParamDisplayDeluxe* get_level() const { return level; }
    VST::Controls::CVSTParamDisplayDeluxe* get_time() const { return time; }
    VST::Controls::CVSTParamDisplayDeluxe* get_curve() const { return curve; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    void set_envelope_flag(int32_t flag, bool on);

    dsp::sampler::flexible_ahdsr_dsp_module& envelope;
    VST::Controls::CVSTOnOffButton* module_switch = nullptr;
    VST::Controls::CVSTKickButton* fit = nullptr;
    free_envelope_display* display = nullptr;
    VST::Controls::dynamic_slider* scroller = nullptr;
    display_move_area_ex* ruler = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* zoom = nullptr;
    VST::Controls::CVSTOnOffButton* loop = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* level = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* time = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* curve = nullptr;
    VST::Controls::CVSTOnOffButton* sync = nullptr;
    VST::Controls::CVSTOnOffButton* bipolar = nullptr;
};

} // namespace VST::quendel
