#pragma once
// The automation-bound option menus of the effect, module and calibration views: each fills
// its items (values 0, 1, 2 ... in order unless given, separators -2) and its range in its
// constructor. The channel menu is filled further by its view.
#include <cstdint>
#include <string>

#include "controls/automated_control_menu.h"
#include "fx/core/audio_channel_info.h"

namespace VST::quendel {

#define OBERLUNE_AUTOMATED_MENU(name)                                                                      \
    class name : public automated_control_menu {                                                          \
    public:                                                                                                \
        name(automation_access* engine, void* owner, const automation_item& target, int32_t default_value); \
    }

// The effects' slopes, shapes and models.
OBERLUNE_AUTOMATED_MENU(x_filter_slope_menu_ex);
OBERLUNE_AUTOMATED_MENU(distortion_shape_menu_ex);
OBERLUNE_AUTOMATED_MENU(echo_variation_menu_ex);
OBERLUNE_AUTOMATED_MENU(lofi_vinyl_menu_ex);
OBERLUNE_AUTOMATED_MENU(reverb_model_menu_ex);
OBERLUNE_AUTOMATED_MENU(early_reflection_model_menu_ex);
OBERLUNE_AUTOMATED_MENU(input_quantize_menu);
OBERLUNE_AUTOMATED_MENU(arranger_input_quantize_menu);
OBERLUNE_AUTOMATED_MENU(calibration_type_menu_ex);
// Two items of one label each; range 1, so the second writes 1.0: the modules keep the whole
// part of the value, and 0.5 would never reach their second mode.
OBERLUNE_AUTOMATED_MENU(metalizer_mode_ex);
OBERLUNE_AUTOMATED_MENU(metalizer_quality_ex);
OBERLUNE_AUTOMATED_MENU(wah_mode_ex);
// "sinus", "square", "saw": range 2, which the ring modulator rounds back to its shape.
OBERLUNE_AUTOMATED_MENU(ring_modulator_shape_ex);

#undef OBERLUNE_AUTOMATED_MENU

// The five playback speeds numbered slow to fast, 0 (1/4 x) to 4 (4 x), over the range 4; not
// extended, only 1/2 x, 1 x and 2 x (1 to 3) are offered and the range stays 4.
class midi_speed_menu_ex : public automated_control_menu {
public:
    midi_speed_menu_ex(automation_access* engine, void* owner, const automation_item& target, int32_t default_value,
                       bool extended = true);

    const bool extended;
};

// "1-pole (6 dB)" to "12-pole (72 dB)" (values 0 to 7), as far as the order limit allows:
// limits 0 and 1 stop after one and two items with range 1, 2 to 5 after 3 to 6 items with
// range 2 to 5, 9 after "10-pole (60 dB)" with range 6; any other limit offers all eight
// with range 7.
class filter_slope_menu_ex : public automated_control_menu {
public:
    filter_slope_menu_ex(automation_access* engine, void* owner, const automation_item& target, int32_t default_value,
                         int32_t order_limit);
};

// Filter types by variant: 0 the nine voice filters (2-, 4- and 6-pole lowpass, highpass and
// bandpass, range 8), 1 the three equalisers (range 2), 2 the fifteen filter2 types (2, 4,
// 6, 10 and 12 poles, range 14); any other variant holds no item (range 1).
class biquad_filter_menu : public automated_control_menu {
public:
    biquad_filter_menu(automation_access* engine, void* owner, const automation_item& target, int32_t default_value,
                       int32_t variant);
};

// The tempo-sync note values from "32" down to "1 / 64" (positions 38 to 0), a separator below
// "1"; with off, "off" (0) and a separator come first and every position is one higher. The
// range is 38, or 39 with off.
class time_sync_menu : public automated_control_menu {
public:
    static constexpr int32_t positions = 38;

    time_sync_menu(automation_access* engine, void* owner, const automation_item& target, int32_t default_position,
                   bool with_off);
};

// "All Channels", a separator, then one item per channel added by the view, which sets the scale.
// The channels of a channel configuration: "All Channels" (short "all") and a separator when
// asked, then one item per speaker of the layout named by its position, valued position + 1;
// with left_plus_right, and where the layout has both L and R, a separator and "L + R" (44).
// Range 44. The items are built again from the stored configuration each time the menu opens,
// so an owner that overwrites the configuration never leaves an item for a channel gone.
class channel_select_menu_ex : public automated_control_menu {
public:
    static constexpr int32_t range = 44;
    static constexpr int32_t left_plus_right_value = 44;

    channel_select_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                           int32_t default_value, const dsp::sampler::audio_channel_info& configuration,
                           bool all_channels, bool left_plus_right);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // Removes every item and appends those of the stored configuration.
    void build_items();

    dsp::sampler::audio_channel_info configuration;
    const bool all_channels;
    const bool left_plus_right;
};

} // namespace VST::quendel
