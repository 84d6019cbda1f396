#include "fx/filters/oversampled_svf.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {
// The coefficient as its formula reads, with the library's sine.
float by_the_formula(float x, double oversampled_rate) {
    const float clamped = (std::fabs(x) + 1.0f - std::fabs(x - 1.0f)) * 0.5f;
    const double c = clamped == clamped ? clamped : 0.0f;
    const float hz = 19900.0f * float(c * c * c * c) + 100.0f;
    const float f = float(2.0 * std::sin(std::numbers::pi * double(hz) / oversampled_rate));
    return f > 0.95f ? 0.95f : !(f >= 0.003f) ? 0.003f : f;
}
} // namespace

// The block form and the single one give exactly the formula's value: across the control's
// range and past it, not-a-number and infinities, at rates where the top cutoffs pass the
// upper limit, and for lengths that are not a multiple of the block form's groups of four.
TEST(oversampled_svf, frequency_coefficients_are_exactly_those_of_the_formula) {
    std::vector<float> controls;
    for (int i = -200; i <= 1300; ++i) controls.push_back(float(i) / 1000.0f);
    for (float v : {k_nan, k_inf, -k_inf, 1e30f, -1e30f}) controls.push_back(v);
    for (double sample_rate : {8000.0, 22050.0, 44100.0, 96000.0, 384000.0})
        for (std::size_t n : {controls.size(), controls.size() - 1, std::size_t(3)}) {
            std::vector<float> curve(controls.begin(), controls.begin() + std::ptrdiff_t(n));
            svf::frequency_coefficients(curve.data(), uint32_t(n), 4 * sample_rate);
            for (std::size_t i = 0; i < n; ++i) {
                const float want = by_the_formula(controls[i], 4 * sample_rate);
                ASSERT_EQ(svf::frequency_coefficient(controls[i], 4 * sample_rate), want) << controls[i] << " at " << sample_rate;
                ASSERT_EQ(curve[i], want) << controls[i] << " at " << sample_rate << " in a curve of " << n;
            }
        }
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

namespace {

// The sub-steps written out in double precision: what both the plain single-precision
// sub-steps and the kernel's one step approximate.
double exact_sample(double x, double f, double q, svf::weights w, double (*state)[2], int stages) {
    for (int s = 0; s < stages; ++s) {
        double& l = state[s][0];
        double& b = state[s][1];
        double h = 0;
        for (int k = 0; k < 4; ++k) {
            h = x - l - q * b;
            b += f * h;
            l += f * b;
        }
        x = w.high * h + w.band * b + w.low * l;
    }
    return x;
}

std::vector<float> test_signal(std::size_t n, uint32_t seed) {
    std::vector<float> x = filter_test::sine(n, 440 + 100 * seed, rate);
    uint32_t r = seed * 2654435761u + 1;
    for (float& v : x) {
        r = r * 1664525u + 1013904223u;
        v += float(r >> 8) / float(1 << 24) - 0.5f;
    }
    return x;
}

} // namespace

// The kernel's one step against the plain sub-steps, both measured from the sub-steps in double
// precision: the one step strays about as far as the plain sub-steps do (at most four times
// their rounding, or 4e-6 of the peak, -108 dB, where a resonance near Nyquist piles six
// stages' rounding up), at the ends of the coefficients' ranges, for every tap, a mix of taps,
// and every stage count.
TEST(oversampled_svf, one_step_is_as_close_to_the_sub_steps_as_they_are_in_single_precision) {
    const std::pair<float, float> coefficients[] = {{0.003f, 0.1f}, {0.0036f, 1.5f}, {0.05f, 0.8f},
                                                    {0.2f, 0.4f},    {0.697f, 0.1f},  {0.95f, 1.5f}, {0.95f, 0.1f}};
    const svf::weights taps[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0.3f, 0.5f, 0.2f}};
    const std::vector<float> input = test_signal(3000, 1);
    for (int stages = 1; stages <= 6; ++stages)
        for (auto [f, q] : coefficients)
            for (const svf::weights& w : taps) {
                std::vector<float> block = input;
                svf::stage kernel[6] = {}, plain[6] = {};
                double exact[6][2] = {};
                filter(block, f, q, w, kernel, stages);
                double kernel_error = 0, plain_error = 0, peak = 0;
                for (std::size_t i = 0; i < input.size(); ++i) {
                    const double want = exact_sample(input[i], f, q, w, exact, stages);
                    plain_error = std::max(plain_error, std::fabs(svf::process_sample(input[i], f, q, w, plain, stages) - want));
                    kernel_error = std::max(kernel_error, std::fabs(block[i] - want));
                    peak = std::max(peak, std::fabs(want));
                }
                EXPECT_LE(kernel_error, std::max(4 * plain_error, 4e-6 * peak))
                    << "stages " << stages << " f " << f << " q " << q << " taps " << w.low << " " << w.band << " "
                    << w.high << ": plain " << plain_error << " of " << peak;
            }
}

// Coefficients and weights that move every sample: the step follows them as the sub-steps do,
// over block lengths around the kernel's runs of 32 and its groups of four.
TEST(oversampled_svf, moving_coefficients_and_weights_are_followed_sample_by_sample) {
    for (uint32_t n : {1u, 3u, 4u, 5u, 31u, 32u, 33u, 70u, 256u}) {
        const std::vector<float> input = test_signal(n, n);
        std::vector<float> f(n), q(n);
        for (uint32_t i = 0; i < n; ++i) {
            f[i] = 0.003f + 0.9f * float(i) / float(n);
            q[i] = 1.5f - 1.4f * float(i % 7) / 6.0f;
        }
        const svf::ramped_weights ramp{{1, 0, 0}, {-1.0f / float(n), 0.5f / float(n), 0.5f / float(n)}};
        struct row {
            bool moving_f, moving_q, ramped;
        };
        for (const row r : {row{true, false, false}, row{false, true, false}, row{true, true, false},
                            row{true, true, true}, row{false, false, true}}) {
            const block_curve fc{r.moving_f ? f.data() : &f[n / 2], r.moving_f ? 1u : 0u};
            const block_curve qc{r.moving_q ? q.data() : &q[n / 2], r.moving_q ? 1u : 0u};
            svf::stage kernel[3] = {}, plain[3] = {};
            std::vector<float> got(n, k_nan);
            auto out = [&got](uint32_t i, float y) { got[i] = y; };
            if (r.ramped) svf::process_block(input.data(), n, fc, qc, ramp, kernel, 3, out);
            else svf::process_block(input.data(), n, fc, qc, svf::constant_weights{{0, 1, 0}}, kernel, 3, out);
            for (uint32_t i = 0; i < n; ++i) {
                const svf::weights w = r.ramped ? ramp.at(i) : svf::weights{0, 1, 0};
                const float want = svf::process_sample(input[i], fc.at(i), qc.at(i), w, plain, 3);
                ASSERT_NEAR(got[i], want, 2e-5 * (1 + std::fabs(want)))
                    << "n " << n << " frame " << i << " f " << r.moving_f << " q " << r.moving_q << " ramp " << r.ramped;
            }
            for (int s = 0; s < 3; ++s) {
                EXPECT_NEAR(kernel[s].low, plain[s].low, 2e-5 * (1 + std::fabs(plain[s].low))) << n << " " << s;
                EXPECT_NEAR(kernel[s].band, plain[s].band, 2e-5 * (1 + std::fabs(plain[s].band))) << n << " " << s;
            }
        }
    }
}

// Two channels side by side keep to their own input and state: each gives what it gives alone.
TEST(oversampled_svf, channels_side_by_side_give_what_each_gives_alone) {
    const std::vector<float> a = test_signal(100, 2), b = test_signal(100, 3);
    std::vector<float> f(100);
    for (uint32_t i = 0; i < 100; ++i) f[i] = 0.1f + 0.004f * float(i);
    const float q = 0.3f;
    for (const block_curve fc : {block_curve{f.data(), 1}, block_curve{f.data(), 0}}) {
        svf::stage pair0[4] = {{0.1f, -0.2f}, {0.3f, 0.0f}}, pair1[4] = {{-0.5f, 0.25f}};
        svf::stage alone0[4] = {{0.1f, -0.2f}, {0.3f, 0.0f}}, alone1[4] = {{-0.5f, 0.25f}};
        std::vector<float> y0(100), y1(100), z0(100), z1(100);
        const svf::constant_weights w{{0.2f, 0.3f, 0.5f}};
        svf::process_pair(a.data(), b.data(), 100, fc, {&q, 0}, w, pair0, pair1, 4, [&](uint32_t i, float u, float v) {
            y0[i] = u;
            y1[i] = v;
        });
        svf::process_block(a.data(), 100, fc, {&q, 0}, w, alone0, 4, [&](uint32_t i, float u) { z0[i] = u; });
        svf::process_block(b.data(), 100, fc, {&q, 0}, w, alone1, 4, [&](uint32_t i, float u) { z1[i] = u; });
        EXPECT_EQ(y0, z0);
        EXPECT_EQ(y1, z1);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(pair0[s].low, alone0[s].low);
            EXPECT_EQ(pair0[s].band, alone0[s].band);
            EXPECT_EQ(pair1[s].low, alone1[s].low);
            EXPECT_EQ(pair1[s].band, alone1[s].band);
        }
    }
}

// The response of the one step the kernel runs, from its own single-precision numbers, against
// the sub-steps' over 20 Hz - 20 kHz: for every tap and stage count, cutoffs and resonances
// across their ranges, at three sample rates, with the step worked out once for the block and
// per sample. Well inside 0.1 dB and 1 degree.
TEST(oversampled_svf, one_step_keeps_the_response_of_the_sub_steps) {
    constexpr double max_db = 0.001, max_degrees = 0.01;
    for (double sample_rate : {44100.0, 48000.0, 96000.0})
        for (int mode = 0; mode < 3; ++mode)
            for (float cutoff : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
                for (float resonance : {0.0f, 0.5f, 1.0f}) {
                    const float f = svf::frequency_coefficient(cutoff, 4 * sample_rate), q = svf::damping(resonance);
                    const svf::weights w = svf::weights_of_mode(mode);
                    const svf_response::state_space today = svf_response::sub_steps(f, q, w);
                    for (bool moving : {false, true}) {
                        const svf_response::state_space step = svf_response::one_step(f, q, w, moving);
                        for (int stages = 1; stages <= 6; ++stages)
                            for (int k = 0; k <= 120; ++k) {
                                const double hz = 20 * std::pow(1000.0, k / 120.0);
                                const svf_response::deviation d =
                                    svf_response::deviation_of(svf_response::response(today, hz, sample_rate, stages),
                                                               svf_response::response(step, hz, sample_rate, stages));
                                ASSERT_LE(std::fabs(d.db), max_db)
                                    << sample_rate << " Hz mode " << mode << " stages " << stages << " cutoff "
                                    << cutoff << " resonance " << resonance << " moving " << moving << " at " << hz;
                                ASSERT_LE(std::fabs(d.degrees), max_degrees)
                                    << sample_rate << " Hz mode " << mode << " stages " << stages << " cutoff "
                                    << cutoff << " resonance " << resonance << " moving " << moving << " at " << hz;
                            }
                    }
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
