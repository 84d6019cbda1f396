#pragma once
// The metronome's view: numerator, denominator and tempo, the two click volumes, the host-sync
// switch with its transport switch, and a small lamp in the title row that lights on every
// click (brighter on the first beat of a bar) and goes dark again a tenth of a second later, so
// that it flashes while the view is folded too. While the metronome follows the host, the
// signature and tempo displays show the host's clock and ignore the mouse.
//
// The host clock is the instance's musical clock that the module itself follows; the view only
// reads its numerator, denominator and tempo.
#include "controls/picture_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "engine/tools/metronome_dsp_fx_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class dynamic_option_menu_ex;
} // namespace VST::Controls

namespace VST::quendel {

class automation_param_display;

// The tick lamp: a strip of three frames (dark, beat, first beat), back to dark at the first
// idle update 101 ms or more after it was lit, on the toolkit's millisecond clock.
class metronome_tick_control : public VST::Controls::CVSTPictureControl {
public:
    static constexpr int32_t lit_ms = 101;

    metronome_tick_control(const CRect& size, int32_t tag, CBitmap* strip, const CPoint& offset);
    ~metronome_tick_control() override;

    void setValue(float value) override;
    void update(CDrawContext* context) override;

    int32_t lit_at = 0;
};

class metronome_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::metronome_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_numerator = 3,
        tag_denominator = 5,
        tag_tempo = 6,
        tag_accent = 7,
        tag_unaccented = 8,
        tag_host_sync = 9,
        tag_lamp = 10,
        tag_transport = 11,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    // host_clock: the instance's clock; null takes the one the module follows.
    metronome_module_edit_view(const fx_view_args& args, dsp::sampler::metronome_dsp_fx_module& metronome,
                               const media_synchronization* host_clock = nullptr);

    // The lamp takes the module's click report (taken and cleared in one step), then the base.
    bool isDirty() const override;
    // The children's updates (the lamp's among them), then the host's values while following.
    void update(CDrawContext* context) override;
    void update_controls() override;
    void update_visibility();
    void set_default_values();
    void follow_host();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    automation_param_display* get_display(int32_t tag) const;
    VST::Controls::CVSTOnOffButton* get_host_sync() const { return host_sync; }
    VST::Controls::CVSTOnOffButton* get_transport() const { return transport; }
    metronome_tick_control* get_lamp() const { return lamp; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    bool following() const;

    dsp::sampler::metronome_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    automation_param_display* numerator = nullptr;
    automation_param_display* denominator = nullptr;
    automation_param_display* tempo = nullptr;
    automation_param_display* accent = nullptr;
    automation_param_display* unaccented = nullptr;
    VST::Controls::CVSTOnOffButton* host_sync = nullptr;
    metronome_tick_control* lamp = nullptr;
    const media_synchronization* host_clock;
    VST::Controls::CVSTOnOffButton* transport = nullptr;
};

} // namespace VST::quendel
