#pragma once
// The automation-bound option menus of the effect, module and calibration views: each fills
// its items (values 0, 1, 2 ... in order, separators -2) and its scale in its constructor.
// The channel menu and the note-value menu are filled further by their views.
#include <cstdint>
#include <string>

#include "controls/automated_control_menu.h"

namespace VST::quendel {

#define OBERLUNE_AUTOMATED_MENU(name)                                                                      \
    class name : public automated_control_menu {                                                          \
    public:                                                                                                \
        name(automation_access* engine, void* owner, const automation_item& target, int32_t default_value); \
    }

OBERLUNE_AUTOMATED_MENU(x_filter_slope_menu_ex);
OBERLUNE_AUTOMATED_MENU(filter_slope_menu_ex);
OBERLUNE_AUTOMATED_MENU(distortion_shape_menu_ex);
OBERLUNE_AUTOMATED_MENU(echo_variation_menu_ex);
OBERLUNE_AUTOMATED_MENU(lofi_vinyl_menu_ex);
OBERLUNE_AUTOMATED_MENU(reverb_model_menu_ex);
OBERLUNE_AUTOMATED_MENU(early_reflection_model_menu_ex);
OBERLUNE_AUTOMATED_MENU(input_quantize_menu);
OBERLUNE_AUTOMATED_MENU(arranger_input_quantize_menu);
OBERLUNE_AUTOMATED_MENU(midi_speed_menu_ex);
OBERLUNE_AUTOMATED_MENU(calibration_type_menu_ex);
OBERLUNE_AUTOMATED_MENU(metalizer_mode_ex);
OBERLUNE_AUTOMATED_MENU(metalizer_quality_ex);
OBERLUNE_AUTOMATED_MENU(ring_modulator_shape_ex);
OBERLUNE_AUTOMATED_MENU(wah_mode_ex);

#undef OBERLUNE_AUTOMATED_MENU

// "All Channels", a separator, then one item per channel added by the view, which sets the scale.
class channel_select_menu_ex : public automated_control_menu {
public:
    channel_select_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                           int32_t default_value);
    void add_channel(const std::string& label, const std::string& short_label);
    void set_scale(int32_t steps) { scale = steps < 1 ? 1 : steps; }
};

// The filter types of an EQ band in one of three variants.
class biquad_filter_menu : public automated_control_menu {
public:
    enum variant : int32_t {
        equalizers = 0,   // parametric, low shelf, high shelf: scale 2
        pass_filters = 1, // lowpass, highpass, bandpass at five slopes: scale 14
        mixed = 2,        // the three equalizers, then the pass filters at 12 and 24 dB: scale 8
    };
    biquad_filter_menu(automation_access* engine, void* owner, const automation_item& target, int32_t default_value,
                       variant kind);
};

// "off", a separator, then the note values added by the view; the scale follows the count.
class time_sync_menu : public automated_control_menu {
public:
    time_sync_menu(automation_access* engine, void* owner, const automation_item& target, int32_t default_value);
    void add_note_value(const std::string& label);
};

} // namespace VST::quendel
