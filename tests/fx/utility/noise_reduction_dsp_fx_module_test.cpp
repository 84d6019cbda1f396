#include "fx/utility/noise_reduction_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dsp::sampler;

namespace {

TEST(noise_reduction_effect, the_threshold_in_db_with_its_factor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        float control;
        float db;
        float factor;
        float read;
    };
    const row rows[] = {
        {1.0f, 0.0f, 1.0f, 1.0f},
        {0.5f, -60.0f, std::exp2(-10.0f), 0.5f},
        {0.0f, -120.0f, 0.0f, 0.0f}, // the floor is silence
        {0.12345f, -105.2f, std::exp2(-105.2f / 6.0f), 14.8f / 120.0f},
        {-1.0f, -120.0f, 0.0f, 0.0f},
        {nan, -120.0f, 0.0f, 0.0f},
    };
    for (const row& r : rows) {
        auto m = noise_reduction_dsp_fx_module::create_default();
        EXPECT_EQ(m->get_parameter(0), 1.0f); // 0 dB from the insert menu
        m->clear_changed();
        m->set_parameter(0, r.control);
        EXPECT_TRUE(m->is_changed());
        EXPECT_NEAR(m->threshold().get_db(), r.db, 1e-4f) << r.control;
        EXPECT_NEAR(m->threshold().get_gain(), r.factor, r.factor * 1e-5f) << r.control;
        EXPECT_NEAR(m->get_parameter(0), r.read, 1e-6f) << r.control;
    }
    EXPECT_STREQ(noise_reduction_dsp_fx_module::create_default()->get_parameter_name(0), "threshold");
    // The constructor holds the threshold to -120..0 dB.
    EXPECT_EQ(noise_reduction_dsp_fx_module("", 0, 0, 12.0f).threshold().get_db(), 0.0f);
    EXPECT_EQ(noise_reduction_dsp_fx_module("", 0, 0, -300.0f).threshold().get_db(), -120.0f);
}

} // namespace
