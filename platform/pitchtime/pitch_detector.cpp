#include "pitchtime/pitch_detector.h"

#include <algorithm>
#include <cmath>

#include "pitchtime/pitchtime.h"

namespace platform::pitchtime::detail {

namespace {

constexpr float lowest_fundamental = 40.0f;    // Hz
constexpr float highest_fundamental = 4000.0f; // Hz
constexpr float decimated_rate = 11025.0f;     // Hz
constexpr int short_lags = 16;                 // decimated frames searched at the full rate instead
constexpr float dip_threshold = 0.15f;         // normalised difference below which a period counts
constexpr float silence = 1e-4f;               // RMS below which nothing is voiced (-80 dB)

double rms(const float* x, int n) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += static_cast<double>(x[j]) * x[j];
    return std::sqrt(sum / n);
}

} // namespace

float squared_distance(const float* a, const float* b, int n) {
    // Eight running sums in single precision: the compiler may vectorise them, and the
    // windows are short enough for the precision.
    float part[8] = {};
    int j = 0;
    for (; j + 8 <= n; j += 8)
        for (int u = 0; u < 8; ++u) {
            const float d = a[j + u] - b[j + u];
            part[u] += d * d;
        }
    float sum = 0.0f;
    for (; j < n; ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
    for (float p : part) sum += p;
    return sum;
}

float dot_product(const float* a, const float* b, int n) {
    float part[8] = {};
    int j = 0;
    for (; j + 8 <= n; j += 8)
        for (int u = 0; u < 8; ++u) part[u] += a[j + u] * b[j + u];
    float sum = 0.0f;
    for (; j < n; ++j) sum += a[j] * b[j];
    for (float p : part) sum += p;
    return sum;
}

pitch_detector::pitch_detector(float sample_rate) {
    decimation_ = std::max(1, static_cast<int>(sample_rate / decimated_rate));
    max_period_ = std::clamp(static_cast<int>(sample_rate / lowest_fundamental), static_cast<int>(PITCHTIME_MIN_PERIOD),
                             static_cast<int>(PITCHTIME_MAX_PERIOD));
    min_period_ = std::clamp(static_cast<int>(sample_rate / highest_fundamental), static_cast<int>(PITCHTIME_MIN_PERIOD),
                             max_period_);
    short_.max_lag = std::min(max_period_, short_lags * decimation_) + 1;
    long_.max_lag = std::max(short_lags + 2, (max_period_ + decimation_ - 1) / decimation_ + 1);
    short_.curve.resize(static_cast<size_t>(short_.max_lag) + 1);
    long_.curve.resize(static_cast<size_t>(long_.max_lag) + 1);
}

void pitch_detector::search::measure(const float* x) {
    const int window = max_lag;
    float* d = curve.data();
    d[0] = 1.0f;
    double running = 0.0;
    for (int lag = 1; lag <= max_lag; ++lag) {
        const float sum = squared_distance(x, x + lag, window);
        running += sum;
        d[lag] = running > 0.0 ? static_cast<float>(static_cast<double>(sum) * lag / running) : 1.0f;
    }
}

double pitch_detector::search::first_dip(int from, int to, float& depth) const {
    const float* d = curve.data();
    int lag = std::max(from, 1);
    while (lag < to && d[lag] >= dip_threshold) ++lag;
    if (lag >= to) return 0.0;
    while (lag < max_lag && d[lag + 1] < d[lag]) ++lag;
    if (lag >= max_lag) return 0.0; // still falling at the edge: no bottom seen
    double offset = 0.0;
    const double a = d[lag - 1], b = d[lag], c = d[lag + 1];
    const double curve_at = a - 2.0 * b + c;
    if (curve_at > 0.0) offset = std::clamp(0.5 * (a - c) / curve_at, -0.5, 0.5);
    depth = d[lag];
    return lag + offset;
}

// The shortest clear period wins, which keeps the estimate off the sub-octaves.
pitch_estimate pitch_detector::estimate(const float* decimated, const float* full_rate) {
    if (rms(decimated, span()) < silence) return {};
    float depth = 1.0f;
    double period = 0.0;
    if (decimation_ > 1) {
        short_.measure(full_rate);
        period = short_.first_dip(min_period_, short_.max_lag - 1, depth);
    }
    if (period == 0.0) {
        long_.measure(decimated);
        const int from = decimation_ > 1 ? short_lags : std::max(2, min_period_);
        period = long_.first_dip(from, long_.max_lag, depth) * decimation_;
    }
    if (period < min_period_ || period > max_period_) return {};
    return {static_cast<float>(period), std::clamp(1.0f - depth, 0.01f, 1.0f)};
}

} // namespace platform::pitchtime::detail
