#include "fx/filters/oversampled_svf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "filter_test_support.h"

namespace svf = dsp::oversampled_svf;
using dsp::sampler::block_curve;

namespace {

constexpr double rate = 44100.0;
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Runs x through the block kernel with constant coefficients, in place.
void filter(std::vector<float>& x, float f, float q, svf::weights w, svf::stage* state, int stages) {
    svf::process_block(x.data(), uint32_t(x.size()), block_curve{&f, 0}, block_curve{&q, 0}, svf::constant_weights{w},
                       state, stages, [&x](uint32_t i, float y) { x[i] = y; });
}

} // namespace

TEST(oversampled_svf, frequency_coefficient_maps_the_control_through_the_fourth_power) {
    struct row {
        float x;
        double rate;
        float f;
    };
    const row rows[] = {
        {1.0f, rate, 0.697411f},  {0.0f, rate, 0.0035619f}, {1.7f, rate, 0.697411f}, {-0.4f, rate, 0.0035619f},
        {k_nan, rate, 0.0035619f},  {1.0f, 8000, 0.95f},      // 1.85 limited
        {0.0f, 400000, 0.003f},                             // 0.00157 limited
        {0.5f, rate, float(2 * std::sin(std::numbers::pi * (19900 * 0.0625 + 100) / (4 * rate)))},
    };
    for (const row& r : rows)
        EXPECT_NEAR(svf::frequency_coefficient(r.x, 4 * r.rate), r.f, 2e-6) << r.x << " at " << r.rate;
    EXPECT_FLOAT_EQ(svf::cutoff_of_control(0.0f), 100.0f);
    EXPECT_FLOAT_EQ(svf::cutoff_of_control(1.0f), 20000.0f);
    EXPECT_FLOAT_EQ(svf::cutoff_of_control(3.0f), 20000.0f);
}

TEST(oversampled_svf, damping_runs_from_one_and_a_half_to_a_tenth) {
    const std::pair<float, float> rows[] = {{0.0f, 1.5f}, {1.0f, 0.1f}, {0.5f, 0.8f}, {2.0f, 0.1f},
                                            {-1.0f, 1.5f}, {k_nan, 1.5f}};
    for (auto [r, q] : rows) EXPECT_NEAR(svf::damping(r), q, 1e-6) << r;
}

TEST(oversampled_svf, filter_types_give_weights_and_stages) {
    EXPECT_EQ(svf::weights_of_mode(svf::mode_of_type(0)), (svf::weights{1, 0, 0}));
    EXPECT_EQ(svf::weights_of_mode(svf::mode_of_type(4)), (svf::weights{0, 0, 1}));
    EXPECT_EQ(svf::weights_of_mode(svf::mode_of_type(17)), (svf::weights{0, 1, 0}));
    EXPECT_EQ(svf::stages_of_type(2), 1);
    EXPECT_EQ(svf::stages_of_type(3), 2);
    EXPECT_EQ(svf::stages_of_type(15), 6);
}

// The measured response of the block kernel against the analytic response of the same
// difference equations, for each tap, several cutoffs, resonances and cascades.
TEST(oversampled_svf, magnitude_response_matches_the_difference_equations) {
    struct row {
        int mode;
        int stages;
        float cutoff;
        float resonance;
    };
    const row rows[] = {{0, 1, 0.5f, 0.0f}, {1, 1, 0.5f, 0.0f}, {2, 1, 0.5f, 0.0f}, {0, 3, 0.7f, 0.3f},
                        {1, 2, 0.6f, 0.5f}, {2, 2, 0.8f, 0.7f}, {0, 1, 0.9f, 0.9f}, {1, 6, 0.75f, 0.2f}};
    const double probes[] = {50, 200, 1000, 3000, 6000, 10000, 15000, 20000};
    for (const row& r : rows) {
        const float f = svf::frequency_coefficient(r.cutoff, 4 * rate);
        const float q = svf::damping(r.resonance);
        const svf::weights w = svf::weights_of_mode(r.mode);
        std::vector<float> h = filter_test::impulse(1 << 15);
        svf::stage state[6] = {};
        filter(h, f, q, w, state, r.stages);
        for (double hz : probes) {
            const double want = std::abs(filter_test::svf_response(f, q, w, hz, rate, r.stages));
            const double got = filter_test::measured_magnitude(h, hz, rate);
            // Single-precision arithmetic against the exact response: 0.1 % or 1e-5 absolute.
            EXPECT_NEAR(got, want, 1e-3 * want + 1e-5)
                << "mode " << r.mode << " stages " << r.stages << " cutoff " << r.cutoff << " at " << hz << " Hz";
        }
    }
    // The taps do what their names say: unity low-pass at DC, little of it near Nyquist, and
    // a high-pass that lets 10 kHz through but not 10 Hz.
    const float f = svf::frequency_coefficient(0.5f, 4 * rate);
    EXPECT_NEAR(std::abs(filter_test::svf_response(f, 1.5, {1, 0, 0}, 0.0, rate, 1)), 1.0, 1e-9);
    EXPECT_LT(std::abs(filter_test::svf_response(f, 1.5, {1, 0, 0}, 18000.0, rate, 1)), 0.01);
    EXPECT_LT(std::abs(filter_test::svf_response(f, 1.5, {0, 0, 1}, 10.0, rate, 1)), 1e-3);
    EXPECT_GT(std::abs(filter_test::svf_response(f, 1.5, {0, 0, 1}, 10000.0, rate, 1)), 0.9);
}

TEST(oversampled_svf, block_kernel_equals_the_plain_sub_steps) {
    const std::vector<float> input = filter_test::sine(300, 440, rate);
    for (int stages = 1; stages <= 6; ++stages) {
        const svf::weights w{0.3f, 0.5f, 0.2f};
        const float f = 0.2f, q = 0.4f;
        std::vector<float> block = input;
        svf::stage a[6] = {}, b[6] = {};
        filter(block, f, q, w, a, stages);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_FLOAT_EQ(block[i], svf::process_sample(input[i], f, q, w, b, stages)) << stages << " " << i;
    }
}

TEST(oversampled_svf, flush_zeroes_tiny_and_non_finite_values) {
    svf::stage s[4] = {{5e-10f, -5e-10f}, {-2e-9f, 1e-9f}, {k_nan, k_inf}, {-k_inf, 0.25f}};
    svf::flush(s, 4);
    const float want[4][2] = {{0, 0}, {-2e-9f, 1e-9f}, {0, 0}, {0, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].low, want[i][0]) << i;
        EXPECT_EQ(s[i].band, want[i][1]) << i;
    }
}

TEST(oversampled_svf, non_finite_input_is_silence_and_leaves_the_state_usable) {
    std::vector<float> x = filter_test::sine(64, 1000, rate);
    x[10] = k_nan;
    x[20] = k_inf;
    x[30] = -k_inf;
    svf::stage state[3] = {};
    filter(x, 0.3f, 0.5f, {1, 0, 0}, state, 3);
    for (float v : x) ASSERT_TRUE(std::isfinite(v));
    for (const svf::stage& s : state) EXPECT_TRUE(std::isfinite(s.low) && std::isfinite(s.band));
}

TEST(oversampled_svf, silence_decays_the_state_to_exact_zeros) {
    std::vector<float> x = filter_test::sine(256, 3000, rate);
    svf::stage state[3] = {};
    filter(x, 0.2f, 0.1f, {0, 1, 0}, state, 3); // high resonance rings longest
    for (int block = 0; block < 2000; ++block) {
        std::vector<float> silence(256, 0.0f);
        filter(silence, 0.2f, 0.1f, {0, 1, 0}, state, 3);
        svf::flush(state, 3);
    }
    for (const svf::stage& s : state) {
        EXPECT_EQ(s.low, 0.0f);
        EXPECT_EQ(s.band, 0.0f);
    }
}
