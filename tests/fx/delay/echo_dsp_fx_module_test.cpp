// The echo: its taps and their gains by type, the alternation by de pan, its parameters and
// the type codes stored chunks may hold.
#include <gtest/gtest.h>

#include <cmath>

#include "delay_test_support.h"
#include "fx/delay/echo_dsp_fx_module.h"

using namespace dsp::sampler;
using namespace delay_test;

namespace {
// The area of the output in each window [k d, (k + 1) d): the damping filter smears a tap
// but keeps its sum (its gain at DC is 1).
std::vector<double> tap_areas(const samples& y, std::size_t d, int32_t echos) {
    std::vector<double> a;
    for (int32_t k = 1; k <= echos; ++k) {
        double sum = 0;
        for (std::size_t i = std::size_t(k) * d; i < std::size_t(k + 1) * d; ++i) sum += y[i];
        a.push_back(sum);
    }
    return a;
}
} // namespace

TEST(echo_effect, taps_count_and_gains_by_type) {
    struct row {
        float type;
        int32_t echos;
        std::vector<double> gains;
    };
    const row rows[] = {
        {0, 3, {1.0 / 3, 2.0 / 3, 1.0}},
        {1, 3, {1.0, 2.0 / 3, 1.0 / 3}},
        {7, 4, {1, 1, 1, 1}},
        {0, 1, {1.0}},
        {1, 6, {1.0, 5.0 / 6, 4.0 / 6, 3.0 / 6, 2.0 / 6, 1.0 / 6}},
    };
    for (const row& r : rows) {
        echo_dsp_fx_module m("", 0, 0, 15, 0, r.type, 100, float(r.echos), 0, 100, 20000, nullptr);
        prepare(m, 1000, 0);
        std::vector<samples> x = impulse(1, std::size_t(100 * (r.echos + 2)), 0);
        run(m, x, 64);
        const std::vector<double> a = tap_areas(x[0], 100, r.echos + 1);
        for (int32_t k = 0; k < r.echos; ++k) EXPECT_NEAR(a[std::size_t(k)], r.gains[std::size_t(k)], 1e-4) << r.type << " " << k;
        EXPECT_NEAR(a.back(), 0.0, 1e-4) << r.type; // nothing after the last tap
    }
}

TEST(echo_effect, de_pan_alternates_the_taps_between_the_sides) {
    for (float de_pan : {0.0f, 50.0f, 100.0f}) {
        echo_dsp_fx_module m("", 0, 0, 15, 0, 7, 100, 4, de_pan, 100, 20000, nullptr);
        prepare(m, 1000, 1);
        std::vector<samples> x(2, samples(600, 0.0f));
        x[0][0] = x[1][0] = 1.0f;
        run(m, x, 64);
        const std::vector<double> l = tap_areas(x[0], 100, 4), r = tap_areas(x[1], 100, 4);
        const double far = 1.0 - de_pan / 100.0;
        for (std::size_t k = 0; k < 4; ++k) {
            const bool odd = k % 2 == 0; // taps 1 and 3
            EXPECT_NEAR(l[k], odd ? 1.0 : far, 1e-4) << de_pan << " " << k;
            EXPECT_NEAR(r[k], odd ? far : 1.0, 1e-4) << de_pan << " " << k;
        }
    }
}

TEST(echo_effect, parameters_type_codes_and_the_recompute_flag) {
    auto m = echo_dsp_fx_module::create_default(nullptr);
    EXPECT_EQ(m->get_note_index(), 15);
    EXPECT_EQ(m->get_sync(), echo_dsp_fx_module::sync_on);
    EXPECT_EQ(m->get_echos(), 3);
    EXPECT_FLOAT_EQ(m->get_delay_ms(), 500.0f);
    EXPECT_FLOAT_EQ(m->get_hf_damp(), 20000.0f);
    EXPECT_FLOAT_EQ(m->get_wet_factor(), 0.3f);
    EXPECT_EQ(m->get_type(), echo_dsp_fx_module::ramp_up);

    struct type_row {
        float v;
        int32_t code;
    };
    for (const type_row& r : {type_row{0, 0}, type_row{0.5f, 1}, type_row{1, 7}, type_row{0.3f, 1}}) {
        m->set_parameter(7, r.v);
        EXPECT_EQ(m->get_type(), r.code) << r.v;
    }
    EXPECT_EQ(m->get_parameter(7), 0.5f);
    for (float code : {2.0f, -1.0f, 7.5f}) EXPECT_EQ(echo_dsp_fx_module::type_of(code), 7) << code;

    m->set_option(0);
    m->set_parameter(6, 14.0f / 38.0f);
    EXPECT_EQ(m->get_note_index(), 18);
    EXPECT_EQ(m->get_option(), 1);
    m->set_parameter(1, 0.6f);
    EXPECT_EQ(m->get_echos(), 4);
    m->set_parameter(4, 0.555f);
    EXPECT_FLOAT_EQ(m->get_mix(), 55.5f);
    EXPECT_FLOAT_EQ(m->get_wet_factor(), 0.555f);
    m->set_hf_damp_normalized(0.5f);
    EXPECT_FLOAT_EQ(m->get_hf_damp(), 10500.0f);
    m->set_parameter(5, 0.5f);
    EXPECT_EQ(m->get_sync(), 0u);
    EXPECT_EQ(m->get_parameter(8), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(7), "type");
}

TEST(echo_effect, synced_taps_and_a_memory_grown_while_playing) {
    media_synchronization clock;
    echo_dsp_fx_module m("", 0, 0, 15, echo_dsp_fx_module::sync_on, 7, 500, 6, 0, 100, 20000, &clock);
    prepare(m, 44100, 1);
    EXPECT_EQ(m.wanted_delay(), 22050u);
    clock.set_tempo(40); // 66150 frames a beat, six taps need 396900
    std::vector<samples> x(2, samples(512, 0.0f));
    run(m, x, 512, &clock);
    EXPECT_LT(m.get_running_delay(), 66150u);
    ASSERT_TRUE(worker_done());
    run(m, x, 512, &clock);
    EXPECT_EQ(m.get_running_delay(), 66150u);
    EXPECT_GE(m.get_memory().frames(), 396900u);
}
