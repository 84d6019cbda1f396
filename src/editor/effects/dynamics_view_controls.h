#pragma once
// What the dynamics views share (the compressor's, the limiter's, the gates', the auto views'):
// their plain displays and knobs (for the modules without automatable parameters), the level
// and difference meters, the peak readout, the meter band of the limiter and the gate laid out
// by channel count, the polls of the modules' meter banks and the readout's level in dB.
// Builders return controls in view coordinates for the view to adopt. GUI thread only: the
// meter records are written by the audio thread, and every field read here is a relaxed atomic.
#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/tools/level_meter.h"
#include "controls/value_formatters.h"
#include "editor/effects/filter_view_controls.h"

namespace VST::Controls {
class CVSTKnob;
class CVSTParamDisplayDeluxe;
class difference_meter;
class dynamic_option_menu_ex;
} // namespace VST::Controls

namespace VST::quendel {

class mixer_peak_info;
class vu_meter;

inline constexpr std::size_t meter_channels = 9;

// ---- plain controls (no automation address, no automation menu) ------------------------------

struct plain_display_form {
    CRect rect;
    int32_t tag = 0;
    double scale = 1.0;
    double offset = 0.0;
    double steps = 1.0;
    VST::Controls::string_convert format = nullptr;
    double drag_multiple = 10.0;
};
VST::Controls::CVSTParamDisplayDeluxe* make_plain_display(const module_fx_edit_view& view, CBitmap* background,
                                                           const plain_display_form& form);
// 40 x 40 from corner, 53 frames from -150 to 150 degrees.
VST::Controls::CVSTKnob* make_plain_knob(const module_fx_edit_view& view, CBitmap* strip, const CPoint& corner,
                                         int32_t tag, double steps);

// Tag 2 with the module presets of a folder under the effect type as category, reaching the
// module by its id through the chain (loaded under the chain's lock). Without an engine or a
// chain the control pops nothing.
VST::Controls::dynamic_option_menu_ex* make_dynamics_preset_control(const module_fx_edit_view& view,
                                                                   const fx_view_args& args, const char* folder,
                                                                   int32_t category);

// ---- meters and the readout ------------------------------------------------------------------

// The compressor's bars: from the header sheet at picture, the lit image 6 rows below, shown.
vu_meter* make_level_meter(const module_fx_edit_view& view, const CRect& rect, int32_t tag, const CPoint& picture,
                           uint32_t style);
// One channel's two levels, built at (5, 99)-(241, 120) from the header sheet's meter picture
// at (1, 833), whose images lie 21 rows apart.
VST::Controls::difference_meter* make_channel_meter(const module_fx_edit_view& view, int32_t tag);
// The same at another rectangle (view coordinates).
VST::Controls::difference_meter* make_channel_meter(const module_fx_edit_view& view, int32_t tag, const CRect& rect);
inline constexpr CPoint channel_meter_picture{1, 833};
// At (246, 104)-(300, 115), listening to the view.
mixer_peak_info* make_peak_readout(const module_fx_edit_view& view, CBitmap* background, const CColor& over_colour);

// The readout's value: 6 log2 level held at -120 dB, which shows "inf"; silence, a negative
// level and one that is not finite all give -120.
float peak_readout_db(float level);
// A meter record's held value as a meter takes it: 0..1, anything not finite as 0.
float meter_value(float peak);

// ---- the meter band of the limiter and the gate ------------------------------------------------

// Where meter k of a band of n channels lies (view coordinates) and which slice of the meter
// picture it draws; n is held to 1..9 first.
struct meter_slot {
    CRect rect;
    CPoint picture;
};
struct meter_band {
    int32_t channels = 1;  // the count laid out, 1..9
    // For every meter: the first channels are placed; the others keep their place but take
    // the picture offset the band gives them.
    std::array<meter_slot, meter_channels> slots{};
};
meter_band layout_meter_band(int32_t channel_count);

using channel_meters = std::array<VST::Controls::difference_meter*, meter_channels>;
// Moves the meters of the band (with redraw) within the view at its place, sets their picture
// offsets and shows meter 0 and the used ones while the view is open, the rest hidden.
void place_meter_band(const module_fx_edit_view& view, const channel_meters& meters, int32_t channel_count,
                      bool open);

// ---- polls of the meter banks ------------------------------------------------------------------

// One meter's level from a record, stored when it differs; a shown meter is then drawn again on
// its own (its rectangle goes to the frame), not with the whole list as a dirty child would be.
void show_level(const module_fx_edit_view& view, VST::Controls::difference_meter& meter, bool second,
                const audio::level_meter& record);
// The limiter's and the gate's poll: a record whose changed mark is set (it is cleared) gives
// its channel's meter its held value, input first, output second. in and out: the two banks.
template <class Module>
void take_changed_levels(const module_fx_edit_view& view, Module& module, const channel_meters& meters) {
    for (std::size_t k = 0; k < meter_channels; ++k) {
        audio::level_meter& in = module.get_meter(Module::input_bank, k);
        if (in.take_updated()) show_level(view, *meters[k], false, in);
        audio::level_meter& out = module.get_meter(Module::output_bank, k);
        if (out.take_updated()) show_level(view, *meters[k], true, out);
    }
}
// The auto gain limiter's and the side-chain gate's: every record's held value, the marks
// neither read nor cleared.
template <class Module>
void show_held_levels(const module_fx_edit_view& view, const Module& module, const channel_meters& meters) {
    for (std::size_t k = 0; k < meter_channels; ++k) {
        show_level(view, *meters[k], false, module.get_meter(Module::input_bank, k));
        show_level(view, *meters[k], true, module.get_meter(Module::output_bank, k));
    }
}

} // namespace VST::quendel
