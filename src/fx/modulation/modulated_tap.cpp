#include "fx/modulation/modulated_tap.h"

#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"

namespace dsp::sampler {

double lfo_speed(bool sync, float free_hz, int32_t tempo_index, const media_synchronization* clock) noexcept {
    if (!sync) return double(free_hz);
    return tempo_sync_rate(clamp_tempo_index(tempo_index), tempo_of(clock));
}

} // namespace dsp::sampler
