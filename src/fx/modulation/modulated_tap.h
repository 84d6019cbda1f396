#pragma once
// The pieces the rotary, chorus, flanger, phaser and analog clipper share: the modulated tap of
// a power-of-two delay line, the phase step of a table oscillator and the rate of a free or
// tempo-synced LFO.
#include <cmath>
#include <cstdint>

class media_synchronization;

namespace dsp::sampler {

// A Catmull-Rom read r frames (fractional) behind write position p of a line of mask + 1
// frames (a power of two): with n = trunc(r), t = r - n and y0..y3 the samples 0..3 frames
// behind p - n, the cubic between y1 (t = 0) and y2 (t = 1). The read point lies r + 1 frames
// behind the frame about to be written at p; the caller keeps r <= mask - 3, so the four read
// points stay inside the line.
inline float modulated_tap(const float* line, uint32_t mask, uint32_t p, float r) noexcept {
    const auto n = uint32_t(r);
    const float t = r - float(n);
    const uint32_t q = p - n;
    const float y0 = line[q & mask];
    const float y1 = line[(q - 1) & mask];
    const float y2 = line[(q - 2) & mask];
    const float y3 = line[(q - 3) & mask];
    return y1 + 0.5f * t * (y2 - y0) + t * t * (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) +
           0.5f * t * t * t * (3.0f * (y1 - y2) + y3 - y0);
}

// The 32-bit phase step of a table oscillator at hz and a sample rate: trunc(hz 2^32 / rate)
// modulo 2^32, in double precision. A rate or speed that gives no finite step stands still.
inline uint32_t oscillator_step(double hz, double rate) noexcept {
    const double step = hz * 4294967296.0 / rate;
    if (!(step >= 0.0) || !(step < 1e300)) return 0;
    return uint32_t(uint64_t(std::fmod(std::trunc(step), 4294967296.0)));
}

// An LFO's speed in Hz: the free frequency, or with sync the note length of a tempo index
// (clamped to 0..38) at the clock's tempo, 120 BPM without a clock.
double lfo_speed(bool sync, float free_hz, int32_t tempo_index, const media_synchronization* clock) noexcept;

} // namespace dsp::sampler
