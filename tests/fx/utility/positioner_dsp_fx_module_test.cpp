#include "fx/utility/positioner_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;

namespace {

TEST(positioner_effect, keeps_two_clamped_positions_and_nothing_else) {
    positioner_dsp_fx_module m("positioner", 2, 0, -250.0f, 42.5f);
    EXPECT_EQ(m.get_first(), -100.0f);
    EXPECT_EQ(m.get_second(), 42.5f);
    const std::pair<float, float> positions[] = {{0.0f, -100.0f}, {1.0f, 100.0f}, {0.5f, 0.0f},
                                                 {0.25f, -50.0f}, {2.0f, 100.0f}, {std::nanf(""), -100.0f}};
    for (const auto& [x, position] : positions) {
        positioner_dsp_fx_module p("positioner", 1, 0, 10.0f, 10.0f);
        p.set_first_normalized(x);
        p.set_second_normalized(x);
        EXPECT_FLOAT_EQ(p.get_first(), position) << x;
        EXPECT_FLOAT_EQ(p.get_second(), position) << x;
    }
    EXPECT_EQ(m.get_parameter_count(), 0);
    EXPECT_EQ(m.get_parameter(0), -1.0f);
    EXPECT_FALSE(m.is_modulation_target(-1));
    const fx_test::bytes b = fx_test::saved(m);
    EXPECT_EQ(fx_test::word_at(b, 96), 0xC2C80000u); // -100.0f
    positioner_dsp_fx_module other("positioner 4", 4, fx_selected, 0.0f, 0.0f);
    other.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(other.get_first(), -100.0f);
    EXPECT_EQ(other.get_second(), 42.5f);
    EXPECT_EQ(other.get_id(), 4);
}

} // namespace
