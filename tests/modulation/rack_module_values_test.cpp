// What the rack menu's modules and the value types they hold keep of the numbers they are built
// with: clamps, rounding, the free envelope's breakpoints and the AHDSR record of eleven
// numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/core/parameter_values.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/glide_dsp_module.h"

namespace {

using namespace dsp::sampler;

TEST(RackModuleValues, TheValueTypesClampAndRound) {
    dsp::values::time_frames<100> held(50.0f, 48000.0f, 100.0f, 200.0f);
    EXPECT_EQ(held.get_ms(), 100.0f);
    EXPECT_EQ(held.get_frames(), 4800u);

    dsp::values::pitch<-60, 60, 100> pitch(12.0f);
    pitch.set_normalized(0.5f);
    EXPECT_EQ(pitch.get(), 0.0f);
    EXPECT_FLOAT_EQ(pitch.get_ratio(), 1.0f);

    dsp::values::integer<1, 64> steps(1);
    EXPECT_EQ(steps.get_normalized(), 0.0f);
    steps.set_normalized(1.0f);
    EXPECT_EQ(steps.get(), 64);
}

TEST(RackModuleValues, ModulesClampWhatTheyAreBuiltWith) {
    const struct {
        int32_t key;
        int32_t kept;
    } keys[] = {{-1, 0}, {127, 127}, {64, 64}, {200, 0}};
    for (const auto& k : keys) {
        glide_dsp_module glide("GLIDE # 1", 0, module_open, 0, k.key, 100.0f, 0.0f, nullptr);
        EXPECT_EQ(glide.get_range(), k.kept) << k.key;
    }
    const struct {
        int32_t count;
        int32_t kept;
    } counts[] = {{9, 5}, {0, 1}, {-3, 1}, {3, 3}};
    for (const auto& c : counts) {
        arpeggiator_dsp_module arp("ARPEGG # 1", 0, 10, nullptr, -1, 0, 0, 0.0f, 0, c.count, 1, midi::midi_region(960, 0),
                                   "", 0);
        EXPECT_EQ(arp.get_octaves(), c.kept) << c.count;
    }
}

TEST(RackModuleValues, TheFreeEnvelopeStartsWithFourBreakpoints) {
    flexible_ahdsr_dsp_module env("FREE ENV # 1", 0, 10, flexible_ahdsr_dsp_module::default_markers(), 1, nullptr);
    const auto& markers = env.markers();
    const struct {
        double position;
        float level;
        int32_t flags;
    } expected[] = {{0, 0.0f, 12}, {1000, 1.0f, 20}, {2000, 0.5f, 36}, {3000, 0.0f, 0}};
    ASSERT_EQ(markers.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(markers[i].position, expected[i].position) << i;
        EXPECT_EQ(markers[i].value, expected[i].level) << i;
        EXPECT_EQ(markers[i].curve, 0.0f) << i;
        EXPECT_EQ(markers[i].flags, expected[i].flags) << i;
    }
}

TEST(RackModuleValues, TheAhdsrRecordFillsTheEnvelopeInOrderAndClamps) {
    const ahdsr_settings s = ahdsr_settings::from_record({0, 0, 100, 200, 400, 0, 20, 0, 100, 0}, 0);
    const ahdsr_settings menu = ahdsr_settings::menu_defaults();
    const float got[] = {s.attack.get_ms(), s.attack_curve.get(), s.hold_level.get(), s.hold.get_ms(), s.decay.get_ms(),
                         s.decay_curve.get(), s.sustain_level.get(), s.sustain.get_ms(), s.release.get_ms(),
                         s.release_curve.get()};
    const float defaults[] = {menu.attack.get_ms(), menu.attack_curve.get(), menu.hold_level.get(), menu.hold.get_ms(),
                              menu.decay.get_ms(), menu.decay_curve.get(), menu.sustain_level.get(),
                              menu.sustain.get_ms(), menu.release.get_ms(), menu.release_curve.get()};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(got[i], defaults[i]) << i;
    const ahdsr_settings wild = ahdsr_settings::from_record({-5, -150, 140, 120000, 1, 150, -3, 2, 3, 55.55f}, 7);
    EXPECT_EQ(wild.attack.get_ms(), 0.0f);
    EXPECT_EQ(wild.attack_curve.get(), -100.0f);
    EXPECT_EQ(wild.hold_level.get(), 100.0f);
    EXPECT_EQ(wild.hold.get_ms(), 99000.0f);
    EXPECT_EQ(wild.hold.get_frames(), uint64_t(99000) * 441 / 10);
    EXPECT_EQ(wild.decay_curve.get(), 100.0f);
    EXPECT_EQ(wild.sustain_level.get(), 0.0f);
    EXPECT_EQ(wild.envelope_flags.load(), 7);
}

} // namespace
