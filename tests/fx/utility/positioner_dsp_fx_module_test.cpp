#include "fx/utility/positioner_dsp_fx_module.h"

#include <gtest/gtest.h>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;

namespace {

TEST(positioner_effect, keeps_two_clamped_positions_and_nothing_else) {
    positioner_dsp_fx_module m("positioner", 2, 0, -250.0f, 42.5f);
    EXPECT_EQ(m.get_first(), -100.0f);
    EXPECT_EQ(m.get_second(), 42.5f);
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
