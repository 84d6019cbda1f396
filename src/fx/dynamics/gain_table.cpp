#include "fx/dynamics/gain_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::sampler {

namespace {
constexpr double db_per_neper = 8.685889638065037; // 20 / ln 10
} // namespace

float knee_cutoff(float knee_percent) noexcept {
    const float k = std::clamp(knee_percent / 100.0f, 0.0f, 1.0f);
    return float(2.0 * std::exp(std::log(500.0 / 2.0) * (1.0 - double(k))));
}

float detector_coefficient(float sample_rate) noexcept { return float(std::exp(-200.0 / double(sample_rate))); }

void build_gain_table(float* table, const gain_table_shape& shape, float threshold_db, float ratio,
                      float knee_percent, float sample_rate) noexcept {
    // A bilinear one-pole low-pass at the knee cutoff, as if the levels were samples at the
    // module's rate.
    const float w = 2.0f * std::numbers::pi_v<float> * knee_cutoff(knee_percent);
    const double g = 2.0 * double(sample_rate);
    const double b0 = double(w) / (double(w) + g);
    const double a1 = (double(w) - g) / (double(w) + g);
    const double t = threshold_db;
    const double r = ratio;
    const float step = 1.0f / float(shape.steps); // a power of two: the level accumulates exactly
    float level = 0.0f;
    double u_prev = 0.0, y_prev = 0.0;
    for (uint32_t k = 0; k <= shape.steps; ++k, level += step) {
        double l = level > 0.0f ? std::log(double(level)) * db_per_neper : shape.floor_db;
        l = std::max(l, double(shape.floor_db));
        double u = 0.0;
        if (t <= l) u = shape.infinite_ratio ? t - l : (t - l) + (l - t) / r;
        const double y = (u + u_prev) * b0 - y_prev * a1;
        u_prev = u;
        y_prev = y;
        table[k] = float(std::pow(10.0, 0.05 * y));
    }
}

} // namespace dsp::sampler
