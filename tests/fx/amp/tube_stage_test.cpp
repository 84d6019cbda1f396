// The tube-stage model and its shaping curves.
#include <gtest/gtest.h>

#include <cmath>

#include "amp_test_support.h"
#include "fx/amp/tube_stage.h"

using namespace dsp::sampler;

TEST(tube_stage, curves_and_their_joins) {
    struct row {
        double x, g, h;
    };
    const row rows[] = {
        {-2.0, 0.0, 1.0}, {-1.0, 0.0, 1.0}, {-0.5, 0.0, 0.125 * 1.875}, {0.0, 0.0, 0.0},
        {0.5, 0.25 * 1.75, 0.0}, {1.0, 1.0, 0.0}, {3.0, 1.0, 0.0},
    };
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(amp::tube_g(r.x), r.g) << r.x;
        EXPECT_DOUBLE_EQ(amp::tube_h(r.x), r.h) << r.x;
    }
    // Continuous at the joins from both sides.
    EXPECT_NEAR(amp::tube_g(1.0 - 1e-9), 1.0, 1e-8);
    EXPECT_NEAR(amp::tube_g(1e-9), 0.0, 1e-8);
    EXPECT_NEAR(amp::tube_h(-1.0 + 1e-9), 1.0, 1e-8);
    EXPECT_NEAR(amp::tube_h(-1e-9), 0.0, 1e-8);
}

TEST(tube_stage, a_new_stage) {
    tube_stage s;
    EXPECT_EQ(s.mode(), tube_stage::preamp);
    EXPECT_EQ(s.rate(), 44100.0);
    EXPECT_EQ(s.supply(), 230.0);
    EXPECT_EQ(s.bias_factor(), 0.0023);
    EXPECT_EQ(s.swing(), -100.0);
    EXPECT_EQ(s.input_smoother().frequency(), 18000.0);
    EXPECT_EQ(s.second_smoother().frequency(), 31.0);
    EXPECT_EQ(s.output_smoother().frequency(), 31.0);
    EXPECT_EQ(s.supply_smoother().frequency(), 10.0);
    EXPECT_GT(s.bias(), 0.0) << "settled at construction";
}

TEST(tube_stage, settled_silent_stage_outputs_zero_once_its_output_smoother_settles) {
    for (auto mode : {tube_stage::preamp, tube_stage::power}) {
        tube_stage s;
        s.set_mode(mode);
        s.set_rate(176400.0);
        if (mode == tube_stage::preamp)
            s.configure(230, 80, 460.71, 100000, 12000, 120, 700, 3000);
        else
            s.configure(300, 20, 163, 100000, 18000, 0.1, 1500, 50);
        EXPECT_EQ(s.swing(), mode == tube_stage::preamp ? -80.0 : -20.0);
        EXPECT_DOUBLE_EQ(s.bias_factor(), mode == tube_stage::preamp ? 460.71e-5 : 163e-5);
        s.settle(true);
        const double bias = s.bias();
        double out = 0;
        for (int i = 0; i < 200000; ++i) out = mode == tube_stage::preamp ? s.preamp_step(0) : s.power_step(0);
        if (mode == tube_stage::preamp) {
            EXPECT_NEAR(out, 0.0, 1e-9);
        } else {
            // The power stage has no output smoother: it rests at its (constant) curve value.
            EXPECT_NEAR(out, s.swing() * amp::tube_h(s.input_smoother().state()), 1e-12);
        }
        EXPECT_NEAR(s.bias(), bias, 1e-3 * std::fabs(bias) + 1e-9) << "the bias rests where settle left it";
    }
}
