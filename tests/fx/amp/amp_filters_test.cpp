// The amplifier models' filter sections: the biquad designer for every kind, checked against
// the design formulas and against the responses the kinds are meant to have, the one-pole
// coefficient with its clamps, and the per-sample steps.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "fx/amp/amp_filters.h"

using namespace dsp::sampler;

namespace {

using cplx = std::complex<double>;

cplx response(const amp_biquad& b, double hz) {
    const cplx z1 = std::polar(1.0, -2 * std::numbers::pi * hz / b.rate());
    return (b.b0() + b.b1() * z1 + b.b2() * z1 * z1) / (1.0 + b.a1() * z1 + b.a2() * z1 * z1);
}

double magnitude(const amp_biquad& b, double hz) { return std::abs(response(b, hz)); }

amp_biquad designed(int32_t kind, double f, double q, double gain, double rate) {
    amp_biquad b;
    b.set(kind, f, q, rate);
    b.set_gain(gain);
    b.design();
    return b;
}

struct design_case {
    double f, q, gain, rate;
};
const design_case k_cases[] = {
    {1000, 0.73, 6, 44100}, {250, 0.5, -12, 48000}, {8000, 2.0, 20, 176400}, {40, 1.5, -6, 96000}, {15000, 0.6, 3, 384000},
};

} // namespace

TEST(amp_biquad, default_is_a_designed_low_shelf_at_1000_hz) {
    const amp_biquad b;
    EXPECT_EQ(b.kind(), amp_biquad::low_shelf);
    EXPECT_EQ(b.frequency(), 1000.0);
    EXPECT_EQ(b.q(), 1.0);
    EXPECT_EQ(b.rate(), 44100.0);
    // 0 dB shelf: a pass-through after design.
    EXPECT_NEAR(magnitude(b, 100), 1.0, 1e-12);
    EXPECT_NEAR(magnitude(b, 10000), 1.0, 1e-12);
}

TEST(amp_biquad, coefficients_follow_the_design_formulas) {
    // Independent arithmetic of three kinds that use each of the design's intermediates, with
    // 2 pi in single precision and the peaking constant 0.375.
    for (const design_case& c : k_cases) {
        const double w0 = 6.2831854820251465 * c.f / c.rate, sw = std::sin(w0), cw = std::cos(w0);
        const double alpha_b = sw * std::sinh(std::log(2.0) / 2 * c.q * w0 / sw);
        {
            const amp_biquad b = designed(amp_biquad::low_pass, c.f, c.q, 0, c.rate);
            const double a0 = 1 + alpha_b;
            EXPECT_NEAR(b.b0(), (1 - cw) / 2 / a0, 1e-15);
            EXPECT_NEAR(b.b1(), (1 - cw) / a0, 1e-15);
            EXPECT_NEAR(b.a1(), -2 * cw / a0, 1e-15);
            EXPECT_NEAR(b.a2(), (1 - alpha_b) / a0, 1e-15);
        }
        {
            const amp_biquad b = designed(amp_biquad::peaking, c.f, c.q, c.gain, c.rate);
            const double a = std::pow(10.0, c.gain / 40), p = 0.375 * c.q * w0;
            EXPECT_NEAR(b.b0(), (1 + p * a) / (1 + p / a), 1e-14);
            EXPECT_NEAR(b.b2(), (1 - p * a) / (1 + p / a), 1e-14);
            EXPECT_NEAR(b.a2(), (1 - p / a) / (1 + p / a), 1e-14);
        }
        {
            const amp_biquad b = designed(amp_biquad::bilinear_high_pass, c.f, c.q, 0, c.rate);
            const double k = std::tan(w0 / 2), a0 = 1 + k / c.q + k * k;
            EXPECT_NEAR(b.b0(), 1 / a0, 1e-14);
            EXPECT_NEAR(b.b1(), -2 / a0, 1e-14);
            EXPECT_NEAR(b.a1(), 2 * (k * k - 1) / a0, 1e-14);
        }
    }
}

TEST(amp_biquad, every_kind_has_the_response_it_is_meant_to_have) {
    for (const design_case& c : k_cases) {
        const double nyquist = c.rate / 2, g = std::pow(10.0, c.gain / 20);
        SCOPED_TRACE(testing::Message() << c.f << " Hz q " << c.q << " gain " << c.gain << " at " << c.rate);
        EXPECT_NEAR(magnitude(designed(0, c.f, c.q, 0, c.rate), 0), 1.0, 1e-9) << "low-pass at DC";
        EXPECT_NEAR(magnitude(designed(0, c.f, c.q, 0, c.rate), nyquist), 0.0, 1e-9) << "low-pass at Nyquist";
        EXPECT_NEAR(magnitude(designed(6, c.f, c.q, 0, c.rate), 0), 1.0, 1e-9) << "bilinear low-pass at DC";
        EXPECT_NEAR(magnitude(designed(2, c.f, c.q, 0, c.rate), nyquist), 1.0, 1e-9) << "high-pass at Nyquist";
        EXPECT_NEAR(magnitude(designed(2, c.f, c.q, 0, c.rate), 0), 0.0, 1e-9) << "high-pass at DC";
        EXPECT_NEAR(magnitude(designed(9, c.f, c.q, 0, c.rate), nyquist), 1.0, 1e-9) << "bilinear high-pass";
        EXPECT_NEAR(magnitude(designed(4, c.f, c.q, c.gain, c.rate), c.f), g, 1e-9 * g) << "peaking at centre";
        EXPECT_NEAR(magnitude(designed(4, c.f, c.q, c.gain, c.rate), 0), 1.0, 1e-9) << "peaking at DC";
        EXPECT_NEAR(magnitude(designed(3, c.f, c.q, c.gain, c.rate), 0), g, 1e-9 * g) << "low shelf at DC";
        EXPECT_NEAR(magnitude(designed(3, c.f, c.q, c.gain, c.rate), nyquist), 1.0, 1e-9) << "low shelf at Nyquist";
        EXPECT_NEAR(magnitude(designed(5, c.f, c.q, c.gain, c.rate), 0), 1.0, 1e-9) << "high shelf at DC";
        EXPECT_NEAR(magnitude(designed(5, c.f, c.q, c.gain, c.rate), nyquist), g, 1e-9 * g) << "high shelf at Nyquist";
        // The design frequency uses 2 pi in single precision: the zero sits within 1e-7 of f.
        EXPECT_LT(magnitude(designed(7, c.f, c.q, 0, c.rate), c.f), 1e-6) << "notch at its frequency";
        EXPECT_NEAR(magnitude(designed(7, c.f, c.q, 0, c.rate), 0), 1.0, 1e-9) << "notch at DC";
        for (double hz : {0.0, c.f / 3, c.f, c.f * 1.7, nyquist})
            EXPECT_NEAR(magnitude(designed(8, c.f, c.q, 0, c.rate), hz), 1.0, 1e-9) << "all-pass at " << hz;
        for (int32_t kind : {1, 10}) {
            EXPECT_NEAR(magnitude(designed(kind, c.f, c.q, 0, c.rate), 0), 0.0, 1e-9) << "band-pass " << kind;
            EXPECT_NEAR(magnitude(designed(kind, c.f, c.q, 0, c.rate), nyquist), 0.0, 1e-9) << "band-pass " << kind;
        }
    }
}

TEST(amp_biquad, linear_gain_flag_takes_the_shelf_gain_as_amplitude) {
    amp_biquad b;
    b.set(amp_biquad::low_shelf, 300, 0.5, 44100);
    b.set_linear_gain(true);
    b.set_gain(2.0); // A = 2: a DC gain of A^2
    b.design();
    EXPECT_NEAR(magnitude(b, 0), 4.0, 1e-9);
    EXPECT_NEAR(magnitude(b, 22050), 1.0, 1e-9);
}

TEST(amp_biquad, rate_and_frequency_land_on_their_clamps) {
    struct row {
        double f, rate, want_f, want_rate;
    };
    const row rows[] = {
        {1000, 0, 1000, 11025},             // rate 0: the lowest design rate, no division by zero
        {1000, std::nan(""), 1000, 11025},  // not a number likewise
        {1000, 1e9, 1000, 384000},          // beyond the highest
        {30000, 44100, 0.499999 * 44100, 44100},
        {0, 44100, 0.1, 44100},
        {-5, 44100, 0.1, 44100},
    };
    for (const row& r : rows) {
        for (int32_t kind = 0; kind < amp_biquad::kind_count; ++kind) {
            const amp_biquad b = designed(kind, r.f, 0.73, 6, r.rate);
            EXPECT_EQ(b.rate(), r.want_rate) << r.rate;
            EXPECT_NEAR(b.frequency(), r.want_f, 1e-9) << r.f;
            // Stable: both poles inside the unit circle.
            EXPECT_LT(std::abs(b.a2()), 1.0) << kind << " " << r.f << " " << r.rate;
            EXPECT_LT(std::abs(b.a1()), 1.0 + b.a2()) << kind << " " << r.f << " " << r.rate;
            for (double c : {b.b0(), b.b1(), b.b2(), b.a1(), b.a2()}) EXPECT_TRUE(std::isfinite(c)) << kind;
        }
    }
}

TEST(amp_biquad, filters_in_transposed_direct_form) {
    amp_biquad b = designed(amp_biquad::peaking, 850, 1.5, -6, 44100);
    // y = b0 x + s1; s1 = b1 x + s2 - a1 y; s2 = b2 x - a2 y, checked on three samples.
    double s1 = 0, s2 = 0;
    for (double x : {1.0, -0.5, 0.25}) {
        const double y = b.b0() * x + s1;
        s1 = b.b1() * x + s2 - b.a1() * y;
        s2 = b.b2() * x - b.a2() * y;
        EXPECT_EQ(b.process(x), y);
    }
    EXPECT_EQ(b.s1(), s1);
    EXPECT_EQ(b.s2(), s2);
    b.clear();
    EXPECT_EQ(b.s1(), 0.0);
    EXPECT_EQ(b.s2(), 0.0);
}

TEST(amp_one_pole, coefficient_with_its_clamps) {
    struct row {
        double f, rate, want_f, want_rate;
    };
    const row rows[] = {
        {1000, 44100, 1000, 44100},
        {150, 176400, 150, 176400},
        {800, 400000, 800, 192000},              // rate clamped to 192 kHz
        {1000, 0, 0.499999, 1},                  // rate 0: 1 Hz, frequency at its top
        {1000, std::nan(""), 0.499999, 1},
        {25000, 44100, 0.499999 * 44100, 44100}, // above half the rate
        {0, 48000, 0.1, 48000},
    };
    for (const row& r : rows) {
        amp_one_pole p;
        p.set(r.f, r.rate);
        EXPECT_EQ(p.rate(), r.want_rate) << r.f << " " << r.rate;
        EXPECT_NEAR(p.frequency(), r.want_f, 1e-9) << r.f << " " << r.rate;
        const double c = 1 - 2 * p.frequency() / p.rate();
        EXPECT_NEAR(p.coefficient(), 1 - c * c, 1e-15);
        EXPECT_GT(p.coefficient(), 0.0);
        EXPECT_LE(p.coefficient(), 1.0);
    }
}

TEST(amp_one_pole, low_pass_and_high_pass_steps) {
    amp_one_pole p;
    p.set(1000, 44100);
    const double g = p.coefficient();
    EXPECT_DOUBLE_EQ(p.low_pass(1.0), g);
    EXPECT_DOUBLE_EQ(p.low_pass(1.0), g + (1 - g) * g);
    p.clear();
    EXPECT_DOUBLE_EQ(p.high_pass(1.0), 1 - g);
    // A long run of ones settles at 1 (low-pass) and 0 (high-pass).
    for (int i = 0; i < 10000; ++i) p.low_pass(1.0);
    EXPECT_NEAR(p.state(), 1.0, 1e-12);
}

TEST(amp_filters, tidy_flushes_tiny_and_non_finite_states_only) {
    for (double v : {1e-30, -1e-300, 4.9e-324, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        double s = v;
        amp::tidy(s);
        EXPECT_EQ(s, 0.0) << v;
    }
    for (double v : {1e-10, -0.5, 1e20}) {
        double s = v;
        amp::tidy(s);
        EXPECT_EQ(s, v);
    }
}

TEST(amp_filters, clippers) {
    struct row {
        double x, clip, soft;
    };
    const row rows[] = {{0, 0, 0}, {0.5, 0.75, 0.5 - 0.2 * 0.03125}, {1, 1, 0.8}, {-1, -1, -0.8}, {3, 1, 3 - 0.2 * 243}};
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(amp::clip(r.x), r.clip) << r.x;
        EXPECT_DOUBLE_EQ(amp::soft(r.x), r.soft) << r.x;
    }
    EXPECT_EQ(amp::clip(-7), -1.0);
    EXPECT_EQ(amp::soft_clip(2, 5, 4), 4.0);
    EXPECT_EQ(amp::soft_clip(-2, 5, 4), -4.0);
    EXPECT_DOUBLE_EQ(amp::soft_clip(1, 5, 4), 4.0); // continuous at the limit
}
