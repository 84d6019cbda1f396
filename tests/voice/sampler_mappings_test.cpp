#include "voice/sampler_mappings.h"

#include <gtest/gtest.h>

namespace {

using namespace dsp::sampler;

TEST(SamplerMappings, TimesAndRanges) {
    const struct {
        float t, s, n;
    } times[] = {{0.0f, 1e6f, 0.0f}, {0.05f, 1e6f, 0.495f}, {1.0f, 1e6f, 1.0f}, {0.1f, 4e6f, 0.2475f}, {-1.0f, 1e6f, 0.0f}};
    for (const auto& row : times) EXPECT_FLOAT_EQ(time_to_normalized(row.t, row.s), row.n) << row.t;
    EXPECT_FLOAT_EQ(normalized_to_time(0.495f, 1e6f), 0.05f);
    EXPECT_FLOAT_EQ(normalized_to_time(1.0f, 4e6f), 4e6f / 9.9e6f);
    EXPECT_EQ(normalized_to_time(1.0f, 1e8f), 1.0f);
    // Envelope levels: -1200..0 inside -1200..120.
    const float p = -1200, q = 120, u = -1200, w = 0;
    const struct {
        float n, there;
    } levels[] = {{0.0f, 0.0f}, {1.0f, 1200.0f / 1320.0f}, {0.5f, 600.0f / 1320.0f}};
    for (const auto& row : levels) {
        EXPECT_FLOAT_EQ(rescale_normalized(row.n, p, q, u, w), row.there) << row.n;
        EXPECT_NEAR(rescale_normalized_back(row.there, p, q, u, w), row.n, 1e-6) << row.n;
    }
    EXPECT_EQ(rescale_normalized_back(1.0f, p, q, u, w), 1.0f); // past the inner range: held
}

TEST(SamplerMappings, LegacyAutomationConversion) {
    const struct {
        int32_t type, parameter;
        float min, max, last, curve;
        float want_min, want_max, want_last, want_curve;
        bool converted;
    } rows[] = {
        {7, 0, 0.5f, 1.0f, 0.8f, 0.0f, 0.125f, 1.0f, 0.512f, -2.0f, true},
        {1, 0, 0.5f, 1.0f, 0.5f, -3.0f, 0.0625f, 1.0f, 0.0625f, -4.0f, true},     // fourth power, curve held
        {9, 3, 0.125f, 1.0f, 0.001f, 3.0f, 0.5f, 1.0f, 0.1f, 4.0f, true},         // cube root
        {33, 0, 0.5f, 0.9f, 0.3f, 0.0f, 0.25f, 0.81f, 0.09f, -1.0f, true},        // square
        {52, 11, 0.0f, 0.125f, 0.125f, 0.0f, 0.0f, 0.5f, 0.5f, 2.0f, true},
        {7, 1, 0.5f, 1.0f, 0.8f, 0.0f, 0.5f, 1.0f, 0.8f, 0.0f, false},             // other parameter
        {5, 0, 0.5f, 1.0f, 0.8f, 0.0f, 0.5f, 1.0f, 0.8f, 0.0f, false},             // other effect
    };
    for (const auto& row : rows) {
        automation_range item{row.parameter, row.min, row.max, row.last, row.curve};
        const float got = convert_legacy_automation_range(item, row.type, 0.7f);
        EXPECT_FLOAT_EQ(got, row.converted ? row.want_last : 0.7f) << row.type << "/" << row.parameter;
        EXPECT_FLOAT_EQ(item.minimum, row.want_min) << row.type;
        EXPECT_FLOAT_EQ(item.maximum, row.want_max) << row.type;
        EXPECT_NEAR(item.last, row.want_last, 1e-6) << row.type;
        EXPECT_EQ(item.curve, row.want_curve) << row.type;
    }
}

} // namespace
