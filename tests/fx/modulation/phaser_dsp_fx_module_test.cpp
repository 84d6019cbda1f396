#include "fx/modulation/phaser_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/test_modifiers.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "fx/modulation/modulation_test_support.h"

using namespace dsp::sampler;
using dynamics_test::samples;
using modulation_test::peak_of;
using modulation_test::run_layout;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

std::unique_ptr<phaser_dsp_fx_module> phaser(float frequency, float start, float range, float feedback, float spread,
                                             float dry_wet, uint32_t options = 0, int32_t speed = 15) {
    return std::make_unique<phaser_dsp_fx_module>(" 1", 1, fx_open, options, speed, frequency, start, range, feedback,
                                                  spread, dry_wet, nullptr);
}

// The chain's phase at w (radians per frame): each stage turns -w + 2 atan2(c sin w, 1 + c cos w).
double chain_phase(double c, double w) {
    return double(phaser_dsp_fx_module::stages) * (-w + 2.0 * std::atan2(c * std::sin(w), 1.0 + c * std::cos(w)));
}

// Where the chain's phase reaches target (it falls from 0 to -stages pi over 0..pi).
double frequency_of_phase(double c, double target, double rate) {
    double lo = 0.0, hi = std::numbers::pi;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (chain_phase(c, mid) > target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) * rate / (2.0 * std::numbers::pi);
}

// The output's RMS over the second half of a sine run through a fresh module.
double rms_out(std::unique_ptr<phaser_dsp_fx_module> m, double hz, double rate) {
    m->set_sample_rate(float(rate));
    samples y = dynamics_test::run_mono(*m, dynamics_test::sine(16384, hz, rate));
    double sum = 0.0;
    for (std::size_t i = 8192; i < y.size(); ++i) sum += double(y[i]) * double(y[i]);
    return std::sqrt(sum / 8192.0) * std::sqrt(2.0);
}

} // namespace

TEST(phaser_parameters, setters_store_steps_and_ramp_targets) {
    auto m = phaser(2.0f, 100.0f, 50.0f, 100.0f, 100.0f, 50.0f);
    const char* names[] = {"frequency", "start frequency", "range", "feedback", "spread", "dry wet", "sync", "speed"};
    for (int32_t i = 0; i < 8; ++i) EXPECT_STREQ(m->get_parameter_name(i), names[i]);
    EXPECT_STREQ(m->get_parameter_short_name(1), "st. freq.");
    struct row {
        int32_t index;
        float control;
        float stored;
        int32_t destination;
    };
    const row rows[] = {{0, 0.2f, 2.0f, 0},     {1, 0.4567f, 45.7f, 97}, {2, 0.25f, 25.0f, 98},
                        {3, 1.5f, 100.0f, 99},  {4, 0.33f, 33.0f, 0},    {5, 0.1234f, 12.3f, 100}};
    for (const row& r : rows) {
        m->clear_changed();
        m->set_parameter(r.index, r.control);
        EXPECT_TRUE(m->is_changed());
        const float got[] = {m->frequency.get(), m->start_frequency.get(), m->range.get(),
                             m->feedback.get(),  m->spread.get(),          m->dry_wet.get_db()};
        EXPECT_NEAR(got[r.index], r.stored, 1e-4f) << r.index;
        EXPECT_EQ(m->get_modulation_target(r.index), r.destination) << r.index;
        EXPECT_EQ(m->is_modulation_target(r.index), r.destination != 0) << r.index;
        if (r.destination != 0) {
            EXPECT_NEAR(m->get_ramp(r.index).get_pending_target(), r.stored / 100.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(m->is_modulation_target(-1));
    EXPECT_EQ(m->get_modulation_target(6), 0);
    for (float v : {1.0f, 0.999f}) {
        m->set_parameter(6, v);
        EXPECT_EQ(m->option_word.load() & 1u, v == 1.0f ? 1u : 0u);
    }
    m->set_parameter(7, 17.0f / 38.0f);
    EXPECT_EQ(m->speed.load(), 15);
}

TEST(phaser_chunk, start_values_land_in_their_members_and_foreign_values_are_held) {
    auto m = phaser_dsp_fx_module::create_default(nullptr);
    EXPECT_EQ(m->option_word.load(), 1u);
    EXPECT_EQ(m->speed.load(), 15);
    EXPECT_EQ(m->start_frequency.get(), 100.0f);
    EXPECT_EQ(m->range.get(), 50.0f);
    EXPECT_EQ(m->dry_wet.get_db(), 50.0f);
    // Round trips and newer versions: modulation_chain_test.

    const bytes wild = fx_test::dfxm_bytes(20, 1001, 1, " 1", 0,
                                           fx_test::words_of({40.0f, -1.0f, std::nanf(""), 1e9f, 101.0f, -3.0f},
                                                             {6u, uint32_t(-1)}));
    auto held = phaser_dsp_fx_module::create_from_chunk(chunk_of(wild), nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->frequency.get(), 10.0f);
    EXPECT_EQ(held->start_frequency.get(), 0.0f);
    EXPECT_EQ(held->range.get(), 0.0f);
    EXPECT_EQ(held->feedback.get(), 100.0f);
    EXPECT_EQ(held->spread.get(), 100.0f);
    EXPECT_EQ(held->dry_wet.get_db(), 0.0f);
    EXPECT_EQ(held->option_word.load(), 6u);
    EXPECT_EQ(held->speed.load(), 0);
}

TEST(phaser_response, notches_sit_where_the_chain_turns_odd_multiples_of_pi) {
    const double rate = 44100.0;
    struct row {
        float start;
    };
    for (const row& r : {row{60.0f}, row{100.0f}, row{130.0f}}) {
        // Frozen LFO (at its middle: half the range counts), no feedback, an even blend.
        auto make = [&] {
            return phaser(0.0f, std::min(r.start, 100.0f), 2.0f * std::max(r.start - 100.0f, 0.0f), 0.0f, 0.0f, 50.0f);
        };
        const float corner = phaser_dsp_fx_module::frequency_at(r.start / 100.0f);
        const double c = phaser_dsp_fx_module::all_pass_coefficient(corner, float(rate));
        for (int k : {1, 3, 5}) {
            const double notch = frequency_of_phase(c, -k * std::numbers::pi, rate);
            EXPECT_LT(rms_out(make(), notch, rate), 0.01) << r.start << " notch " << k << " at " << notch;
        }
        for (int k : {2, 4}) {
            const double peak = frequency_of_phase(c, -k * std::numbers::pi, rate);
            EXPECT_GT(rms_out(make(), peak, rate), 0.99) << r.start << " peak " << k << " at " << peak;
        }
    }
}

TEST(phaser_response, full_feedback_stays_bounded_over_a_minute_of_noise) {
    auto m = phaser(10.0f, 0.0f, 100.0f, 100.0f, 100.0f, 100.0f);
    m->set_sample_rate(44100.0f);
    std::vector<samples> x(2, dynamics_test::noise(44100 * 60, 1.0));
    dynamics_test::run(*m, x, 512);
    EXPECT_LT(peak_of(x), 8.0f);
}

TEST(phaser_stereo, spread_offsets_the_right_lfo_only_on_the_stereo_layout) {
    struct row {
        int32_t layout;
        float spread;
        bool apart;
    };
    for (const row& r : {row{1, 100.0f, true}, row{1, 0.0f, false}, row{30, 100.0f, false}}) {
        auto m = phaser(3.0f, 30.0f, 80.0f, 50.0f, r.spread, 50.0f);
        std::vector<samples> x(2, dynamics_test::noise(4000, 0.7));
        run_layout(*m, x, r.layout, 250);
        EXPECT_EQ(x[0] != x[1], r.apart) << r.layout << " " << r.spread;
    }
}

TEST(phaser_modulation, modulators_move_only_the_four_targets) {
    const samples in = dynamics_test::sine(4096, 700.0, 44100.0);
    auto plain = phaser(0.0f, 40.0f, 0.0f, 0.0f, 0.0f, 50.0f);
    const samples reference = dynamics_test::run_mono(*plain, in);
    auto moved = phaser(0.0f, 40.0f, 0.0f, 0.0f, 0.0f, 50.0f);
    // A modulator offered to a parameter without a destination is dropped.
    moved->add_modifier(0, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, 0.5f));
    EXPECT_EQ(dynamics_test::run_mono(*moved, in), reference);
    moved->reset();
    moved->add_modifier(1, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, 0.0f, 1e-4f));
    EXPECT_NE(dynamics_test::run_mono(*moved, in), reference);
    moved->clear_modifiers();
    moved->reset();
    EXPECT_EQ(dynamics_test::run_mono(*moved, in), reference);
}
