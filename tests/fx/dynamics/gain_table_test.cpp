// The static gain curve shared by the compressor and the auto gain limiter, against its
// formulas evaluated here in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fx/dynamics/gain_table.h"

using namespace dsp::sampler;

namespace {

std::vector<double> reference(const gain_table_shape& shape, double t, double r, double knee, double fs) {
    const double k = std::clamp(knee / 100.0, 0.0, 1.0);
    const double fc = 2.0 * std::pow(250.0, 1.0 - k);
    const double w = double(float(2.0 * std::numbers::pi * fc)); // the filter takes w in single precision
    const double b0 = w / (w + 2 * fs), a1 = (w - 2 * fs) / (w + 2 * fs);
    std::vector<double> out;
    double u_prev = 0, y_prev = 0;
    for (uint32_t i = 0; i <= shape.steps; ++i) {
        const double level = double(i) / shape.steps;
        const double l = level > 0 ? std::max(20 * std::log10(level), double(shape.floor_db)) : shape.floor_db;
        const double u = t <= l ? (shape.infinite_ratio ? t - l : (t - l) + (l - t) / r) : 0.0;
        const double y = (u + u_prev) * b0 - y_prev * a1;
        u_prev = u;
        y_prev = y;
        out.push_back(std::pow(10.0, y / 20));
    }
    return out;
}

struct table_case {
    gain_table_shape shape;
    float threshold, ratio, knee, rate;
};

} // namespace

TEST(gain_table, entries_follow_the_formulas) {
    const table_case cases[] = {
        {compressor_table_shape, -25, 3, 100, 44100}, {compressor_table_shape, -48, 15, 0, 48000},
        {compressor_table_shape, -10, 2, 50, 96000},  {compressor_table_shape, -6, 1.5f, 20, 22050},
        {limiter_table_shape, -18, 0, 100, 44100},    {limiter_table_shape, -6, 0, 0, 192000},
        {limiter_table_shape, -1, 0, 35, 8000},
    };
    for (const table_case& c : cases) {
        std::vector<float> table(c.shape.steps + 1);
        build_gain_table(table.data(), c.shape, c.threshold, c.ratio, c.knee, c.rate);
        const std::vector<double> want = reference(c.shape, c.threshold, c.ratio, c.knee, c.rate);
        for (uint32_t k = 0; k <= c.shape.steps; ++k) {
            ASSERT_NEAR(table[k], want[k], 2e-6 * want[k] + 1e-12) << c.shape.steps << " " << c.threshold << " " << k;
            ASSERT_GT(table[k], 0.0f);
            ASSERT_LE(table[k], 1.0f);
        }
        // The curve comes down above the threshold.
        EXPECT_LT(table[c.shape.steps], 0.99f);
    }
}

TEST(gain_table, no_reduction_at_ratio_one_or_threshold_zero) {
    struct {
        gain_table_shape shape;
        float threshold, ratio;
    } const cases[] = {{compressor_table_shape, -25, 1}, {compressor_table_shape, -48, 1},
                       {compressor_table_shape, 0, 15}, {compressor_table_shape, 0, 3},
                       {limiter_table_shape, 0, 0}};
    for (const auto& c : cases)
        for (float knee : {0.0f, 37.0f, 100.0f})
            for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
                std::vector<float> table(c.shape.steps + 1, -1.0f);
                build_gain_table(table.data(), c.shape, c.threshold, c.ratio, knee, rate);
                for (float v : table) ASSERT_EQ(v, 1.0f) << c.threshold << " " << c.ratio << " " << knee;
            }
}

TEST(gain_table, knee_cutoff_and_detector_coefficient) {
    EXPECT_NEAR(knee_cutoff(0), 500.0f, 1e-3f);
    EXPECT_NEAR(knee_cutoff(100), 2.0f, 1e-6f);
    EXPECT_NEAR(knee_cutoff(50), 2.0f * std::sqrt(250.0f), 1e-3f);
    // Outside 0..100 % the knee holds at its ends.
    EXPECT_EQ(knee_cutoff(-10), knee_cutoff(0));
    EXPECT_EQ(knee_cutoff(250), knee_cutoff(100));
    for (float fs : {22050.0f, 44100.0f, 96000.0f})
        EXPECT_FLOAT_EQ(detector_coefficient(fs), float(std::exp(-200.0 / fs)));
}
