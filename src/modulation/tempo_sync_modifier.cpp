#include "modulation/tempo_sync_modifier.h"

#include <algorithm>

#include "modulation/media_synchronization.h"

namespace dsp::modifier {

tempo_sync_modifier::tempo_sync_modifier(const media_synchronization& clock, double reference) noexcept
    : clock_(clock), reference_(reference) {
    value_.current = value_.target = ratio();
}

// The clock refuses tempos that are not positive, so the division is safe.
float tempo_sync_modifier::ratio() const noexcept { return float(reference_ / clock_.get_tempo()); }

// Compared in single precision, as the target is kept: a ratio that rounds to the target
// glides nowhere, so it must not report movement either.
int tempo_sync_modifier::get_value_status(uint32_t) {
    return ratio() != value_.target || value_.frames_left ? status_dynamic : status_constant;
}

void tempo_sync_modifier::retarget() noexcept {
    const float r = ratio();
    if (r == value_.target) return;
    value_.target = r;
    value_.frames_left = glide_frames;
}

void tempo_sync_modifier::skip(uint32_t n, render_buffers&) {
    retarget();
    value_.advance(n);
}

void tempo_sync_modifier::render(block_op op, float* buf, uint32_t n, render_buffers&, float x) {
    retarget();
    for (uint32_t done = 0; done < n;) {
        const uint32_t m = std::min(n - done, chunk_frames);
        const float c0 = value_.current;
        const float c1 = value_.advance(m);
        apply_line(op, buf + done, m, c0, c1, x);
        done += m;
    }
}

} // namespace dsp::modifier
