// The early reflections' tables, their room and the taps on the line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/reverb/early_reflections.h"

using dsp::sampler::early_reflections;

TEST(early_reflections, tables_and_the_weights_the_reverb_two_sets_lie_in_0_to_1) {
    EXPECT_EQ(early_reflections::taps_of(0), nullptr);
    EXPECT_EQ(early_reflections::clamp_model(-1), 0);
    EXPECT_EQ(early_reflections::clamp_model(7), 4);
    for (int32_t model = 1; model < early_reflections::model_count; ++model) {
        const early_reflections::tap_row& row = *early_reflections::taps_of(model);
        float previous = 0.0f;
        for (const early_reflections::tap& t : row) {
            EXPECT_GE(t.weight, 0.0f) << model;
            EXPECT_LE(t.weight, 1.0f) << model;
            EXPECT_GT(t.ms, previous) << model;
            EXPECT_TRUE(t.side == -1.0f || t.side == 1.0f);
            previous = t.ms;
        }
    }
    for (float rate : {22050.0f, 44100.0f, 192000.0f}) {
        CDSPModule_Figure8reverb room;
        early_reflections::configure_room(room, rate);
        for (int32_t set = 0; set < 4; ++set)
            for (float w : room.weights(set)) {
                EXPECT_GE(w, 0.0f);
                EXPECT_LE(w, 1.0f);
            }
        EXPECT_EQ(room.tank_gain(), 0.2f);
        EXPECT_EQ(room.rate(), rate);
        for (int32_t e = 0; e < CDSPModule_Figure8reverb::element_count; ++e)
            EXPECT_LE(room.element(e).tap_delay(0), float(room.element(e).length())) << rate;
    }
}

TEST(early_reflections, taps_follow_model_and_pre_delay_within_the_line) {
    struct row {
        float rate;
        int32_t model;
        float pre_ms;
    };
    const row rows[] = {{44100.0f, 1, 0.0f}, {48000.0f, 2, 300.0f}, {384000.0f, 2, 300.0f}, {8000.0f, 4, 0.0f}};
    for (const row& r : rows) {
        early_reflections er;
        er.set_sample_rate(r.rate);
        const int32_t length = er.line().length();
        er.set_taps(r.model, r.pre_ms);
        EXPECT_EQ(er.line().length(), length) << "the taps never grow the line";
        const early_reflections::tap_row& taps = *early_reflections::taps_of(r.model);
        for (int32_t k = 0; k < early_reflections::tap_count; ++k)
            EXPECT_EQ(er.line().tap_delay(k), std::round((r.pre_ms + taps[std::size_t(k)].ms) * r.rate * 0.001f))
                << r.rate << " tap " << k;
    }
    // A pre-delay outside 0..300 ms is taken at its ends.
    early_reflections er;
    er.set_taps(2, 1e6f);
    EXPECT_EQ(er.line().tap_delay(7), std::round((300.0f + 101.9f) * 44.1f));
}

TEST(early_reflections, a_value_that_is_not_finite_clears_them) {
    early_reflections er;
    er.set_taps(3, 0.0f);
    std::vector<float> in(256, 0.1f), l(256), r(256);
    in[3] = NAN;
    er.process(in.data(), in.data(), 256, 50.0f, l.data(), r.data());
    EXPECT_FALSE(er.finish_block());
    std::vector<float> zero(4096, 0.0f), l2(4096), r2(4096);
    er.process(zero.data(), zero.data(), 4096, 50.0f, l2.data(), r2.data());
    for (std::size_t i = 0; i < l2.size(); ++i) ASSERT_TRUE(std::isfinite(l2[i]) && std::isfinite(r2[i])) << i;
    EXPECT_TRUE(er.finish_block());
}
