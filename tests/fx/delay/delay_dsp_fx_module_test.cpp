// The multi-channel delay: its parameter table and link, the insert menu's start values, the
// lines of each slot in a surround chain, the stereo placement and feedback that never grows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "delay_test_support.h"
#include "fx/core/test_modifiers.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"

using namespace dsp::sampler;
using namespace delay_test;

namespace {

// Free times slot s: (s + 1) x 10 ms, feedback 10 x s %, mix 100 %, pans hard left and right.
std::unique_ptr<delay_dsp_fx_module> distinct_slots() {
    std::array<int32_t, delay_dsp_fx_module::integer_count> ints{};
    std::array<float, delay_dsp_fx_module::real_count> reals{10, 0, -100, 100, 20, 10, 100, 100};
    for (int32_t s = 2; s < 11; ++s) {
        const auto i = std::size_t(8 + 3 * (s - 2));
        reals[i] = float(s + 1) * 10;
        reals[i + 1] = float(s) * 10;
        reals[i + 2] = 100;
    }
    return std::make_unique<delay_dsp_fx_module>("", 0, 0, ints, reals, nullptr);
}

// A burst of noise at half scale.
samples noise_burst(std::size_t n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    samples x(n);
    for (float& v : x) v = d(rng);
    return x;
}

} // namespace

TEST(delay_effect, start_values_differ_on_surround_targets) {
    struct row {
        bool surround;
        float right_ms;
        int32_t right_note;
    };
    for (const row& r : {row{false, 500, 15}, row{true, 250, 18}}) {
        auto m = delay_dsp_fx_module::create_default(r.surround, nullptr);
        EXPECT_EQ(m->get_options(), delay_dsp_fx_module::option_sync);
        EXPECT_FLOAT_EQ(m->get_time(0), 250.0f);
        EXPECT_EQ(m->get_note(0), 18);
        EXPECT_FLOAT_EQ(m->get_time(1), r.right_ms);
        EXPECT_EQ(m->get_note(1), r.right_note);
        EXPECT_FLOAT_EQ(m->get_panorama(0), -100.0f);
        EXPECT_FLOAT_EQ(m->get_panorama(1), 100.0f);
        for (int32_t s = 2; s < 11; ++s) {
            EXPECT_FLOAT_EQ(m->get_time(s), 250.0f);
            EXPECT_FLOAT_EQ(m->get_feedback(s), 55.0f);
            EXPECT_FLOAT_EQ(m->get_mix(s), 30.0f);
            EXPECT_EQ(m->get_note(s), 18);
        }
    }
}

TEST(delay_effect, parameter_table_link_sync_and_note_positions) {
    auto m = delay_dsp_fx_module::create_default(false, nullptr);
    // 8..11 are the second names of 0..3; 14.. run time, feedback, mix from slot 2 on.
    m->set_parameter(9, 0.25f);
    EXPECT_FLOAT_EQ(m->get_feedback(0), 25.0f);
    m->set_parameter(17, 1.0f); // time of slot 3
    EXPECT_FLOAT_EQ(m->get_time(3), 1500.0f);
    m->set_parameter(40, 0.5f); // mix of slot 10
    EXPECT_FLOAT_EQ(m->get_mix(10), 50.0f);
    EXPECT_FLOAT_EQ(m->get_parameter(40), 0.5f);
    EXPECT_FLOAT_EQ(m->get_mix(9), 30.0f);
    EXPECT_STREQ(m->get_parameter_name(12), "reserved");
    EXPECT_STREQ(m->get_parameter_name(35), "delay left center");
    EXPECT_STREQ(m->get_parameter_name(52), "delay right center");
    EXPECT_EQ(m->get_parameter(53), -1.0f);

    // Notes: the control value's place in length order.
    struct note_row {
        int32_t item;
        int32_t index;
    };
    for (const note_row& r : {note_row{14, 18}, note_row{17, 15}, note_row{0, 32}, note_row{38, 0}}) {
        m->set_parameter(42, float(r.item) / 38.0f);
        EXPECT_EQ(m->get_note(0), r.index) << r.item;
        EXPECT_FLOAT_EQ(m->get_parameter(42), float(r.item) / 38.0f) << r.item;
    }

    // Sync only at exactly 1.
    m->set_parameter(41, 0.9999f);
    EXPECT_EQ(m->get_options() & delay_dsp_fx_module::option_sync, 0u);
    m->set_parameter(41, 1.0f);
    EXPECT_NE(m->get_options() & delay_dsp_fx_module::option_sync, 0u);

    // Link: time, feedback and mix on all eleven slots, panoramas together.
    m->set_options(delay_dsp_fx_module::option_link);
    m->set_parameter(23, 0.5f);     // rear right time
    m->set_parameter(21, 0.123f);   // rear left feedback
    m->set_parameter(3, 0.8f);      // left mix
    m->set_parameter(6, 0.65f);     // right panorama
    for (int32_t s = 0; s < 11; ++s) {
        EXPECT_FLOAT_EQ(m->get_time(s), 750.5f) << s;
        EXPECT_FLOAT_EQ(m->get_feedback(s), 12.3f) << s;
        EXPECT_FLOAT_EQ(m->get_mix(s), 80.0f) << s;
    }
    EXPECT_FLOAT_EQ(m->get_panorama(0), 30.0f);
    EXPECT_FLOAT_EQ(m->get_panorama(1), 30.0f);
    EXPECT_TRUE(m->get_recompute());
}

TEST(delay_effect, modulation_destinations_are_the_first_eight_parameters) {
    auto m = delay_dsp_fx_module::create_default(false, nullptr);
    EXPECT_EQ(m->get_modulation_target(0), 101);
    EXPECT_EQ(m->get_modulation_target(7), 108);
    EXPECT_EQ(m->get_modulation_target(8), 0);
    EXPECT_TRUE(m->is_modulation_target(-1));
    EXPECT_FALSE(m->is_modulation_target(8));
}

TEST(delay_effect, each_channel_of_a_surround_layout_runs_its_slots_line) {
    const int32_t layout = layout_named("5.1 Music - L R C LFE Ls Rs");
    ASSERT_GE(layout, 0);
    const int32_t count = audio_channel_info::channels_of_layout(layout);
    for (int32_t c = 0; c < count; ++c) {
        auto m = distinct_slots();
        prepare(*m, 1000, layout);
        const int32_t s = delay_dsp_fx_module::slot_of_channel(layout, c);
        ASSERT_GE(s, 0);
        std::vector<samples> x = impulse(std::size_t(count), 400, std::size_t(c));
        run(*m, x, 64);
        const uint64_t d = uint64_t(s + 1) * 10;
        const float fb = s == 0 ? 0.0f : float(s) * 0.1f;
        const auto p = peaks(x[std::size_t(c)]);
        ASSERT_GE(p.size(), fb > 0 ? 2u : 1u) << c;
        EXPECT_EQ(p[0].at, d) << c;
        EXPECT_NEAR(p[0].value, 1.0f, 1e-6f) << c;
        if (fb > 0) {
            EXPECT_EQ(p[1].at, 2 * d) << c;
            EXPECT_NEAR(p[1].value, fb, 1e-6f) << c;
        }
        for (int32_t o = 0; o < count; ++o)
            if (o != c) {
                EXPECT_TRUE(peaks(x[std::size_t(o)]).empty()) << c << " " << o;
            }
    }
}

TEST(delay_effect, channels_without_a_slot_pass_unchanged) {
    auto m = distinct_slots();
    prepare(*m, 1000, audio_channel_info::first_generic_layout + 1); // "2 channels": no speakers
    std::vector<samples> x(2, dynamics_test::noise(300, 0.5, 2));
    const std::vector<samples> before = x;
    run(*m, x, 64);
    EXPECT_EQ(x, before);
}

TEST(delay_effect, stereo_lines_are_placed_by_their_panoramas) {
    struct row {
        float pan_left, pan_right;
        float ll, lr, rl, rr; // line to output gains at mix 100
    };
    const row rows[] = {{-100, 100, 1, 0, 0, 1}, {100, -100, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 1}, {-50, 50, 1, 0.5f, 0.5f, 1}};
    for (const row& r : rows) {
        std::array<int32_t, delay_dsp_fx_module::integer_count> ints{};
        std::array<float, delay_dsp_fx_module::real_count> reals{10, 0, r.pan_left, 100, 20, 0, r.pan_right, 100};
        delay_dsp_fx_module m("", 0, 0, ints, reals, nullptr);
        prepare(m, 1000, 1);
        std::vector<samples> x(2, samples(100, 0.0f));
        x[0][0] = 1.0f;
        x[1][0] = 2.0f;
        run(m, x, 32);
        EXPECT_NEAR(x[0][10], r.ll, 1e-6f) << r.pan_left;
        EXPECT_NEAR(x[1][10], r.lr, 1e-6f) << r.pan_left;
        EXPECT_NEAR(x[0][20], 2 * r.rl, 1e-6f) << r.pan_right;
        EXPECT_NEAR(x[1][20], 2 * r.rr, 1e-6f) << r.pan_right;
    }
}

TEST(delay_effect, full_feedback_never_grows_the_signal) {
    std::array<int32_t, delay_dsp_fx_module::integer_count> ints{};
    std::array<float, delay_dsp_fx_module::real_count> reals{7, 100, -100, 100, 7, 100, 100, 100};
    delay_dsp_fx_module m("", 0, 0, ints, reals, nullptr);
    prepare(m, 1000, 1);
    std::vector<samples> x = impulse(2, 2000, 0);
    run(m, x, 128);
    const auto p = peaks(x[0]);
    ASSERT_GT(p.size(), 100u);
    for (std::size_t k = 1; k < p.size(); ++k) ASSERT_LE(std::fabs(p[k].value), std::fabs(p[k - 1].value)) << k;

    // A held input stays bounded and finite over a long run.
    std::vector<samples> held(2, samples(200000, 1.0f));
    run(m, held, 512);
    for (float v : held[0]) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 2000.0f);
}

// A time that changes while echoes ring (automation every block, a modulator, a time that grows
// past the memory) moves the lines' taps: the echoes play on. Clearing the line at every
// change left none at all.
TEST(delay_effect, a_moving_time_keeps_the_echoes) {
    using dsp::modifier::line_modifier;
    struct row {
        const char* what;
        std::function<std::unique_ptr<dsp_fx_module>()> make;
        int32_t layout;
        // Per block: the control value of the time parameters, or none (-1).
        std::function<float(uint32_t)> time_at;
        std::vector<int32_t> time_parameters;
        bool modulated;
    };
    auto free_delay = [] {
        auto m = delay_dsp_fx_module::create_default(false, nullptr);
        m->set_parameter(41, 0.0f); // free times
        return std::unique_ptr<dsp_fx_module>(std::move(m));
    };
    auto free_filter_delay = [] {
        auto m = filter_delay_dsp_fx_module::create_default(false, nullptr);
        m->set_parameter(41, 0.0f);
        return std::unique_ptr<dsp_fx_module>(std::move(m));
    };
    auto free_sample_delay = [] {
        auto m = sample_delay_dsp_fx_module::create_default(nullptr);
        m->set_parameter(9, 0.0f);
        return std::unique_ptr<dsp_fx_module>(std::move(m));
    };
    const auto sweep = [](float low, float high) {
        return [low, high](uint32_t b) { return low + (high - low) * 0.5f * (1.0f + std::sin(float(b) * 0.05f)); };
    };
    const auto rise = [](float low, float high) { return [low, high](uint32_t b) { return std::min(high, low + float(b) * 0.0004f); }; };
    const std::vector<row> rows = {
        {"delay, stereo, automated", free_delay, 1, sweep(0.05f, 0.1f), {0, 4}, false},
        {"delay, mono, automated", free_delay, 0, sweep(0.05f, 0.1f), {0}, false},
        {"delay, time growing past the memory", free_delay, 1, rise(0.05f, 0.8f), {0, 4}, false},
        {"delay, modulated (destinations 101 and 105)", free_delay, 1, nullptr, {0, 4}, true},
        {"filter delay, automated", free_filter_delay, 1, sweep(0.05f, 0.1f), {0, 4}, false},
        {"filter delay, modulated (destinations 125 and 129)", free_filter_delay, 1, nullptr, {0, 4}, true},
        {"sample delay, automated", free_sample_delay, 1, sweep(0.02f, 0.04f), {0, 1}, false},
    };
    constexpr uint32_t block = 64, frames = 64 * 2000, burst = 2000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto echoes = [&](bool moving) {
            std::unique_ptr<dsp_fx_module> m = r.make();
            prepare(*m, 44100, r.layout);
            const float start = r.time_at ? r.time_at(0) : 0.05f;
            for (int32_t p : r.time_parameters) m->set_parameter(p, start);
            if (moving && r.modulated)
                for (int32_t p : r.time_parameters)
                    m->add_modifier(p, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.0f, 2e-6f));
            const auto count = std::size_t(audio_channel_info::channels_of_layout(r.layout));
            std::vector<samples> x(count, samples(frames, 0.0f));
            for (auto& c : x) {
                const auto n = noise_burst(burst);
                std::copy(n.begin(), n.end(), c.begin());
            }
            render_buffers ctx(block);
            std::vector<float*> p(count);
            for (uint32_t at = 0, b = 0; at < frames; at += block, ++b) {
                if (moving && r.time_at)
                    for (int32_t q : r.time_parameters) m->set_parameter(q, r.time_at(b));
                for (std::size_t c = 0; c < count; ++c) p[c] = x[c].data() + at;
                m->process_replacing(p.data(), block, ctx);
                if (b % 64 == 0) worker_done();
            }
            std::size_t heard = 0;
            for (std::size_t k = burst + 200; k < frames; ++k) heard += std::fabs(x[0][k]) > 1e-4f;
            return heard;
        };
        const std::size_t fixed = echoes(false), moving = echoes(true);
        ASSERT_GT(fixed, 1000u);
        EXPECT_GT(moving, fixed / 3) << fixed;
    }
}
