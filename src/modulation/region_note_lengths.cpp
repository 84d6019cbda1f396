#include "modulation/region_note_lengths.h"

#include "modulation/lfo_dsp_module.h"

namespace midi {

double region_note_length_beats(int32_t index) noexcept {
    // A region's grid names no length outside the table; the shared lookup would clamp it.
    if (index < 0 || index >= dsp::sampler::tempo_index_count) return 0.0;
    return dsp::sampler::note_length_beats(index);
}

} // namespace midi
