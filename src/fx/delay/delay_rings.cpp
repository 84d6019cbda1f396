#include "fx/delay/delay_rings.h"

#include "modulation/media_synchronization.h"

namespace dsp::sampler {

double tempo_of(const media_synchronization* clock) noexcept {
    const double t = clock ? clock->get_tempo() : default_tempo;
    return t > 0.0 ? t : default_tempo;
}

bool tempo_changed(const media_synchronization* clock) noexcept { return clock && clock->is_tempo_changed(); }

} // namespace dsp::sampler
