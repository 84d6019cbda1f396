#include "fx/utility/xy_panorama_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "fx/core/chunk_bytes.h"
#include "fx/core/test_modifiers.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using utility_test::channels;

namespace {

// The outputs of an input pair (1, 0) and (0, 1): where each input lands.
struct routing {
    float left_to_left, left_to_right, right_to_left, right_to_right;
};

routing measure(dsp_fx_module& m) {
    channels x = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    utility_test::run(m, x, 2);
    return {x[0][0], x[1][0], x[0][1], x[1][1]};
}

TEST(xy_panorama_effect, places_each_input_between_the_outputs) {
    struct row {
        float x, y;
        routing expected;
    };
    const row rows[] = {
        {-100.0f, 100.0f, {1.0f, 0.0f, 0.0f, 1.0f}}, // identity
        {0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}},      // both inputs fully to both outputs
        {100.0f, -100.0f, {0.0f, 1.0f, 1.0f, 0.0f}}, // swapped
        {-50.0f, 50.0f, {1.0f, 0.5f, 0.5f, 1.0f}},
        {-100.0f, -100.0f, {1.0f, 0.0f, 1.0f, 0.0f}}, // both left
    };
    for (const row& r : rows) {
        xy_panorama_dsp_fx_module m("xy panorama", 0, fx_open, r.x, r.y);
        const routing g = measure(m);
        EXPECT_FLOAT_EQ(g.left_to_left, r.expected.left_to_left) << r.x << " " << r.y;
        EXPECT_FLOAT_EQ(g.left_to_right, r.expected.left_to_right) << r.x << " " << r.y;
        EXPECT_FLOAT_EQ(g.right_to_left, r.expected.right_to_left) << r.x << " " << r.y;
        EXPECT_FLOAT_EQ(g.right_to_right, r.expected.right_to_right) << r.x << " " << r.y;
    }
}

TEST(xy_panorama_effect, parameter_two_is_the_left_position) {
    xy_panorama_dsp_fx_module m("xy panorama", 0, fx_open, -100.0f, 100.0f);
    m.set_parameter(2, 0.75f);
    EXPECT_EQ(m.get_x(), 50.0f);
    EXPECT_EQ(m.get_parameter(0), 0.75f);
    EXPECT_EQ(m.get_parameter(2), 0.75f);
    m.set_pan_left_normalized(0.2504f);
    EXPECT_FLOAT_EQ(m.get_x(), -49.9f);
    m.set_pan_right_normalized(0.25f);
    EXPECT_EQ(m.get_y(), -50.0f);
    EXPECT_EQ(m.get_parameter(1), 0.25f);
    EXPECT_EQ(m.get_parameter(3), -1.0f);
    EXPECT_STREQ(m.get_parameter_name(2), "panorama");
    EXPECT_STREQ(m.get_parameter_short_name(1), "pan r.");
    struct row {
        int32_t index;
        bool target;
        int32_t destination;
    };
    for (const row& r : {row{-1, true, 0}, row{0, true, 151}, row{1, true, 152}, row{2, false, 0}}) {
        EXPECT_EQ(m.is_modulation_target(r.index), r.target) << r.index;
        EXPECT_EQ(m.get_modulation_target(r.index), r.destination) << r.index;
    }
}

TEST(xy_panorama_effect, positions_glide_and_take_their_own_modulation) {
    xy_panorama_dsp_fx_module m("xy panorama", 0, fx_open, -100.0f, 100.0f);
    // Y modulated down by half its range: the right input moves to the centre.
    m.add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, -0.5f));
    line_modifier::record dropped;
    m.add_modifier(2, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.5f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
    routing g = measure(m);
    EXPECT_FLOAT_EQ(g.right_to_left, 1.0f);
    EXPECT_FLOAT_EQ(g.right_to_right, 1.0f);
    EXPECT_FLOAT_EQ(g.left_to_left, 1.0f);
    EXPECT_FLOAT_EQ(g.left_to_right, 0.0f);
    m.clear_modifiers();
    // A new X glides: half way after half the ramp, in blocks that end on it.
    m.set_parameter(0, 1.0f);
    channels x = utility_test::constant(2, 1764, 0.0f);
    for (float& v : x[0]) v = 1.0f;
    utility_test::run(m, x, 882);
    EXPECT_NEAR(x[1][882], 1.0f, 1e-6f) << "the left input reaches the right output in full at the centre";
    EXPECT_NEAR(x[0][882], 1.0f, 1e-6f);
    g = measure(m);
    EXPECT_FLOAT_EQ(g.left_to_left, 0.0f);
    EXPECT_FLOAT_EQ(g.left_to_right, 1.0f);
}

} // namespace
