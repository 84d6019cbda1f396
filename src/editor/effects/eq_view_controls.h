#pragma once
// What the EQ views share: the three kinds of display of a band (frequency, gain, bandwidth)
// as they are built, the band switches, and the positions the displays show for a band's
// values and for the output gain. The views draw no curve of their own: everything shown is
// drawn by these controls over the view's look.
#include <cstdint>

#include "editor/effects/filter_view_controls.h"

namespace dsp::sampler {
class dsp_eq_item;
class eq_dsp_fx_module;
}

namespace VST::Controls {
class CVSTOnOffButton;
}

namespace VST::quendel {

enum class eq_display_kind { frequency, gain, bandwidth };

// A display of a kind: the frequency in whole hertz from 20 to 20000 (stepping by one hertz
// below 1020 Hz, by ten from there), the gain in tenths of a dB from -24 to 24, the bandwidth
// shown as 0.2 + 4.8 x in tenths. The text inset is the kind's unless given.
display_form eq_display(eq_display_kind kind, const CRect& rect, int32_t tag, int32_t parameter,
                        CPoint text_inset = CPoint(-3, 0));
automation_param_display* make_eq_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                          eq_display_kind kind, const CRect& rect, int32_t tag, int32_t parameter,
                                          CPoint text_inset = CPoint(-3, 0));

// The switch of a band: the header sheet's frames at (315, 30), or at (325, 30) for a shelf.
VST::Controls::CVSTOnOffButton* make_band_button(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                 bool shelf);

// What a display shows of a band's value, each held to 0..1 (NaN as 0).
float eq_frequency_value(const dsp::sampler::dsp_eq_item& band);
float eq_gain_value(const dsp::sampler::dsp_eq_item& band);
float eq_bandwidth_value(const dsp::sampler::dsp_eq_item& band);
float eq_output_value(const dsp::sampler::eq_dsp_fx_module& module);

// One display of an EQ view: its tag, kind and place, the band it edits (output_band for the
// output gain), the module parameter its address and 0x10031 carry, and for a frequency the
// frequency of its reset value.
struct eq_display_row {
    static constexpr int32_t output_band = -1;
    int32_t tag;
    eq_display_kind kind;
    CRect rect;
    int32_t band;
    int32_t parameter;
    double default_hz = 0.0;
    CPoint text_inset = CPoint(-3, 0);
};
automation_param_display* make_eq_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                          const eq_display_row& row);
// The row's reset value.
float eq_row_default(const eq_display_row& row);
// What the row's display shows of the module, as 0x10031 carries it.
float eq_row_value(const dsp::sampler::eq_dsp_fx_module& module, const eq_display_row& row);
// The row's setter with a control value: the band's frequency, gain or bandwidth, or the output
// gain with its ramp target.
void eq_row_apply(dsp::sampler::eq_dsp_fx_module& module, const eq_display_row& row, float x);

// A reset value: the float nearest to (hz - 20) / 19980, the bandwidth 1.0 as its display
// shows it (the float 0x3E2AAAAA), 0 dB.
float eq_frequency_default(double hz);
inline constexpr float eq_bandwidth_default = 0.16666666f;
inline constexpr float eq_gain_default = 0.5f;

} // namespace VST::quendel
