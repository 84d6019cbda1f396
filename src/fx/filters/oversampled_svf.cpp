#include "fx/filters/oversampled_svf.h"

#include <cmath>
#include <numbers>

namespace dsp::oversampled_svf {

namespace {
// (|x| + 1 - |x - 1|) / 2: x inside 0..1, the nearest end outside; not-a-number reads as 0.
float clamp_unit(float x) noexcept {
    const float c = (std::fabs(x) + 1.0f - std::fabs(x - 1.0f)) * 0.5f;
    return c == c ? c : 0.0f;
}

float limit(double f) noexcept {
    const float c = float(f);
    if (c > max_coefficient) return max_coefficient;
    if (!(c >= min_coefficient)) return min_coefficient;
    return c;
}
} // namespace

weights weights_of_mode(int32_t mode) noexcept {
    switch (mode) {
    case 0: return {1.0f, 0.0f, 0.0f};
    case 1: return {0.0f, 0.0f, 1.0f};
    case 2: return {0.0f, 1.0f, 0.0f};
    default: return {0.0f, 0.0f, 0.0f};
    }
}

float cutoff_of_control(float x) noexcept {
    const double c = clamp_unit(x);
    return 19900.0f * float(c * c * c * c) + 100.0f;
}

float coefficient_of_cutoff(double hz, double oversampled_rate) noexcept {
    return limit(2.0 * std::sin(std::numbers::pi * hz / oversampled_rate));
}

float frequency_coefficient(float x, double oversampled_rate) noexcept {
    return coefficient_of_cutoff(cutoff_of_control(x), oversampled_rate);
}

float damping(float r) noexcept {
    const float half = (std::fabs(r - 1.0f) - (std::fabs(r) + 1.0f)) * 0.5f;
    if (half != half) return 1.5f;
    return float(double(half) * 1.4 + 1.5);
}

float process_sample(float x, float f, float q, const weights& w, stage* state, int stages) noexcept {
    x = finite_or_zero(x);
    for (int s = 0; s < stages; ++s) {
        float& l = state[s].low;
        float& b = state[s].band;
        float h = 0.0f;
        for (int k = 0; k < oversampling; ++k) {
            h = x - l - q * b;
            b += f * h;
            l += f * b;
        }
        x = w.high * h + w.band * b + w.low * l;
    }
    return x;
}

void flush(stage* state, int count) noexcept {
    for (int s = 0; s < count; ++s) {
        // The negated test also catches not-a-number.
        if (!(std::fabs(state[s].low) >= flush_threshold) || std::isinf(state[s].low)) state[s].low = 0.0f;
        if (!(std::fabs(state[s].band) >= flush_threshold) || std::isinf(state[s].band)) state[s].band = 0.0f;
    }
}

} // namespace dsp::oversampled_svf
