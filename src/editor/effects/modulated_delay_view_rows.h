#pragma once
// The rows the chorus and flanger views build from: the same settings of the same module base,
// each a display, a cube-tapered or linear knob, the dry/wet bar or the sync button; only the
// tags, places, parameter indexes and defaults differ between the two views.
#include "editor/effects/fx_view_pairs.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"

namespace VST::quendel {

using modulated_delay_row = fx_pair_row<dsp::sampler::modulated_delay_dsp_fx_module>;
using modulated_delay_role = dsp::sampler::modulated_delay_dsp_fx_module::role;

// A display of the setting: "%2.1f %%" of 0..100, "%2.2f Hz" of 0..10, "%d Hz" of 1000..20000;
// amount, rate and damping carry the automation curve -2.0.
modulated_delay_row modulated_delay_display(modulated_delay_role role, int32_t tag, CRect rect,
                                            int32_t parameter, float default_position);
// Its knob (40 x 40 from the corner): amount, rate and damping show the cube root.
modulated_delay_row modulated_delay_knob(modulated_delay_role role, int32_t tag, CPoint corner,
                                         int32_t parameter, float default_position);
// The dry/wet mix's bar at the views' bottom row, and the sync button beside it.
modulated_delay_row modulated_delay_bar(int32_t tag, int32_t parameter, float default_position);
modulated_delay_row modulated_delay_sync(int32_t tag, int32_t parameter);

} // namespace VST::quendel
