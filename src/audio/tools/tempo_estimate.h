#pragma once
// Measuring the tempo of audio in memory: the channels reduced to one amplitude envelope are
// compared with themselves shifted by one 4/4 bar at candidate tempos from 220 down to 90
// beats per minute, coarsely in steps of 0.1 and then frame by frame around the best; the
// shift that matches best gives the tempo. About 1500 passes over the envelope: never on the
// audio thread.
#include <cstdint>
#include <optional>

namespace dsp::sampler {

// Sum of |e[k + lag] - e[k]| for k = 0 .. n - lag - 1, in double precision; 0 when lag >= n.
double bpm_phasefit(const float* envelope, int64_t lag, int64_t n) noexcept;

// The envelope of h channels: |x0| for one channel, else the mean of the |xi|; values that
// are not finite count as 0.
void tempo_envelope(const float* const* channels, int64_t n, uint32_t h, float* envelope) noexcept;

// The tempo of n frames of h channels at sample rate r, 240 r / best lag; none for silence, a
// sample with no finite value or no rate.
std::optional<double> estimate_tempo(const float* const* channels, int64_t n, uint32_t h, double rate);
std::optional<double> estimate_tempo_of_envelope(const float* envelope, int64_t n, double rate);

} // namespace dsp::sampler
