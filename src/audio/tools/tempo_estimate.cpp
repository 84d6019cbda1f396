#include "audio/tools/tempo_estimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dsp::sampler {

namespace {

constexpr double first_tempo = 220.0;
constexpr double last_tempo = 90.0;
constexpr double tempo_step = 0.1;
constexpr int64_t fine_span = 100;
// One-bar lags at 220 and 90 beats per minute, per frame of rate: the fine search's span.
constexpr double shortest_bar = 1.0909091;
constexpr double longest_bar = 2.6666667;

float magnitude(float x) noexcept { return std::isfinite(x) ? std::fabs(x) : 0.0f; }

} // namespace

double bpm_phasefit(const float* e, int64_t lag, int64_t n) noexcept {
    double mismatch = 0.0;
    // Every term is finite and not negative (the envelope is), so the sum never decreases.
    for (int64_t k = 0; k + lag < n; ++k) mismatch += std::fabs(double(e[k + lag]) - double(e[k]));
    return mismatch;
}

void tempo_envelope(const float* const* channels, int64_t n, uint32_t h, float* envelope) noexcept {
    if (h < 2) {
        for (int64_t k = 0; k < n; ++k) envelope[k] = magnitude(channels[0][k]);
        return;
    }
    for (int64_t k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < h; ++c) sum += magnitude(channels[c][k]);
        envelope[k] = sum / float(h);
    }
}

std::optional<double> estimate_tempo(const float* const* channels, int64_t n, uint32_t h, double rate) {
    if (n <= 0 || h == 0) return std::nullopt;
    std::vector<float> envelope(static_cast<std::size_t>(n));
    tempo_envelope(channels, n, h, envelope.data());
    return estimate_tempo_of_envelope(envelope.data(), n, rate);
}

std::optional<double> estimate_tempo_of_envelope(const float* e, int64_t n, double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate) || n <= 0) return std::nullopt;
    // Silence matches itself at every lag: there is no tempo to find.
    if (std::all_of(e, e + n, [](float x) { return x == 0.0f; })) return std::nullopt;

    int64_t best_lag = 0;
    double best = 0.0;
    bool first = true;
    for (double d = first_tempo;;) {
        const int64_t lag = int64_t(240.0 * rate / d);
        const double m = bpm_phasefit(e, lag, n);
        if (first || m < best) {
            best_lag = lag;
            best = m;
            first = false;
        }
        d -= tempo_step;
        if (!(d > last_tempo)) break;
    }

    const int64_t from = std::max(best_lag - fine_span, int64_t(shortest_bar * rate));
    const int64_t to = std::min(int64_t(longest_bar * rate), best_lag + fine_span);
    const int64_t coarse_lag = best_lag;
    for (int64_t lag = from; lag < to; ++lag) {
        if (lag == coarse_lag) continue;
        const double m = bpm_phasefit(e, lag, n);
        if (m < best) {
            best = m;
            best_lag = lag;
        }
    }
    if (best_lag <= 0) return std::nullopt;
    return rate * 240.0 / double(best_lag);
}

// ---- the zone's measurement ----

} // namespace dsp::sampler
