#include "fx/core/effect_curves.h"

#include <gtest/gtest.h>

#include <memory>

#include "fx/core/test_modifiers.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;

namespace {
constexpr uint32_t n = 8;
auto twice = [](float v) { return 2.0f * v; };
} // namespace

TEST(effect_curves, a_still_value_without_modulation_is_one_constant) {
    render_buffers ctx(n);
    dsp::modifier::value_modifier_list none;
    float* c = ctx[render_buffers::effect_curves].get(0);
    const block_curve curve = modulated_curve(none, c, {0.25f, 0.25f}, n, ctx, twice);
    EXPECT_EQ(curve.step, 0u);
    EXPECT_EQ(curve.at(5), 0.5f);
}

TEST(effect_curves, a_moving_value_runs_linearly_between_the_mapped_ends) {
    render_buffers ctx(n);
    dsp::modifier::value_modifier_list constant;
    constant.add(std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.5f));
    float* c = ctx[render_buffers::effect_curves].get(0);
    const block_curve curve = modulated_curve(constant, c, {0.0f, 1.0f}, n, ctx, twice);
    EXPECT_EQ(curve.step, 1u);
    for (uint32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(curve.at(i), 1.0f + 2.0f * float(i) / n) << i;
}

TEST(effect_curves, a_modulation_curve_is_mapped_per_frame) {
    render_buffers ctx(n);
    dsp::modifier::value_modifier_list dynamic;
    dynamic.add(std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.0f, 0.1f));
    memory::buffers<float>& set = ctx[render_buffers::effect_curves];
    // Two coefficients from one control, the modulation in a channel of its own.
    const uint32_t step = modulated_curves<2>(dynamic, set.get(2), {set.get(0), set.get(1)}, {1.0f, 1.0f}, n, ctx,
                                              [](float v) { return std::array<float, 2>{v, -v}; });
    EXPECT_EQ(step, 1u);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(set.get(0)[i], 1.0f + 0.1f * float(i)) << i;
        EXPECT_FLOAT_EQ(set.get(1)[i], -(1.0f + 0.1f * float(i))) << i;
    }
}
