// The level meter and level meter pro panels with their real modules processing blocks: what a
// poll hands the bars and the readouts, the readouts' "-inf" and over-0 colour, the resets a
// click on a readout makes, and an idle with nothing new that marks nothing.
#include "editor/effects/level_meter_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/difference_meter.h"
#include "controls/mixer_peak_info.h"
#include "controls/vu_meter.h"
#include "gui/draw_context.h"
#include "editor/effects/dynamics_view_controls.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;
using effect_test::generate;
using effect_test::test_signal;

std::vector<float> meter_silence(std::size_t frames) { return std::vector<float>(frames, 0.0f); }

std::vector<float> meter_square(std::size_t frames, float amplitude) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) x[i] = (i / 24) % 2 ? -amplitude : amplitude;
    return x;
}

// The readout's text colour as it draws.
CColor meter_drawn_colour(VST::quendel::mixer_peak_info& readout) {
    platform::gui::COffscreenContext picture(400, 400);
    readout.draw(&picture);
    return readout.font_color;
}

TEST(LevelMeterModuleEditView, BuiltInItsOrder) {
    meter_rig rig(new_level_meter(), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 12, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(rig.control(12)->getViewSize(), CRect(246, 33, 300, 44));
    EXPECT_EQ(rig.control(2)->getViewSize(), CRect(246, 2, 297, 16));
    EXPECT_TRUE(rig.view->get_bar(0)->plain_meter);
    EXPECT_EQ(rig.text_of(12), "-inf");
    effect_test::expect_title_strip(rig, 65);
}

TEST(LevelMeterModuleEditView, APollHandsTheBarsTheHeldPeaksAndTheReadoutTheHighest) {
    struct row {
        const char* name;
        float left_peak;
        const char* text;
        bool over;
    };
    const row rows[] = {
        {"-6 dBFS", 0.5f, "-6.0 dB", false},
        {"full scale", 1.0f, "0.0 dB", false},
        {"above full scale", 1.2f, "1.6 dB", true},
        {"silence", 0.0f, "-inf", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        meter_rig rig(new_level_meter(), layout_of_channels(2));
        rig.process({generate({test_signal::sine, 1000, 0, r.left_peak}, 2048, meter_rig::rate), meter_silence(2048)});
        rig.idle();
        const float held = VST::quendel::meter_value(rig.module->get_meter(0).get_peak());
        EXPECT_FLOAT_EQ(rig.view->get_bar(0)->getValue(), held);
        EXPECT_EQ(rig.view->get_bar(1)->getValue(), 0.0f);
        EXPECT_EQ(rig.text_of(12), r.text);
        auto& readout = *rig.view->get_readout();
        EXPECT_EQ(meter_drawn_colour(readout), r.over ? readout.over_colour : readout.normal_colour);
        if (r.left_peak > 0.0f) {
            // A click resets the held peaks: "-inf" until the next block.
            rig.click(12);
            rig.idle();
            EXPECT_EQ(rig.text_of(12), "-inf");
            rig.process({generate({test_signal::sine, 1000, 0, r.left_peak}, 256, meter_rig::rate), meter_silence(256)});
            rig.idle();
            EXPECT_EQ(rig.text_of(12), r.text);
        }
    }
}

TEST(LevelMeterModuleEditView, AnIdleWithNothingNewMarksNothing) {
    meter_rig rig(new_level_meter(), layout_of_channels(2));
    rig.process(std::vector<std::vector<float>>(2, generate({test_signal::sine, 1000, 0, 0.5}, 512, meter_rig::rate)));
    rig.idle(2);
    EXPECT_FALSE(rig.view->isDirty());
    for (std::size_t i = 0; i < 2; ++i) EXPECT_FALSE(rig.view->get_bar(i)->isDirty()) << i;
    // A new block below the held maximum marks the bars again: they are drawn in the band, not
    // with the whole panel.
    rig.process(std::vector<std::vector<float>>(2, generate({test_signal::sine, 1000, 0, 0.3}, 512, meter_rig::rate)));
    EXPECT_FALSE(rig.view->isDirty());
    EXPECT_TRUE(rig.view->get_bar(0)->isDirty());
    rig.idle();
    EXPECT_FALSE(rig.view->get_bar(0)->isDirty()) << "drawn in the pass";
    EXPECT_GT(rig.view->get_bar(0)->getValue(), 0.0f);
}

// Levels that would break the logarithm show "-inf".
TEST(LevelMeterModuleEditView, ReadoutLevelsThatAreNoLevelShowInf) {
    for (const float level : {0.0f, -0.5f, 1.0e-9f, std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(VST::quendel::peak_readout_db(level), -120.0f);
    }
    EXPECT_FLOAT_EQ(VST::quendel::peak_readout_db(0.5f), -6.0f);
}

TEST(LevelMeterProModuleEditView, BuiltInItsOrder) {
    meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view),
              (std::vector<int32_t>{0, 1, 2, 12, 13, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(rig.control(12)->getViewSize(), CRect(135, 85, 191, 98));
    EXPECT_EQ(rig.control(13)->getViewSize(), CRect(29, 85, 85, 98));
    EXPECT_EQ(rig.text_of(12), "-inf");
    EXPECT_EQ(rig.text_of(13), "-inf");
    effect_test::expect_title_strip(rig, 105);
}

// A full-scale square wave: the peak end at 0.802 at once, the RMS end the same once the
// 256-sample window is full; then a silent 512-frame block at 44100 Hz lowers the held peak
// by 0.0145.
TEST(LevelMeterProModuleEditView, TheBarsShowRmsAndPeakAsTheModuleMeasures) {
    meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(1));
    rig.f.chain.set_sample_rate(44100.0f);
    rig.process({meter_square(128, 1.0f)});
    rig.idle();
    VST::Controls::difference_meter& bar = *rig.view->get_bar(0);
    EXPECT_NEAR(bar.second_level, 0.802f, 0.001f);
    EXPECT_LT(bar.first_level, 0.79f) << "half a window of RMS";
    rig.process({meter_square(128, 1.0f)});
    rig.idle();
    EXPECT_NEAR(bar.first_level, 0.802f, 0.001f);
    EXPECT_EQ(rig.text_of(12), "0.0 dB");
    EXPECT_EQ(rig.text_of(13), "0.0 dB");
    const float held = bar.second_level;
    rig.process({meter_silence(512)});
    rig.idle();
    EXPECT_NEAR(held - bar.second_level, 0.0145f, 0.0002f);
    // Each readout resets its own maximum.
    rig.click(12);
    rig.idle();
    EXPECT_EQ(rig.text_of(12), "-inf");
    EXPECT_EQ(rig.text_of(13), "0.0 dB");
    rig.click(13);
    rig.idle();
    EXPECT_EQ(rig.text_of(13), "-inf");
    // Nothing new: no bar drawn again, the view not dirty.
    rig.idle();
    EXPECT_FALSE(rig.view->isDirty());
}

TEST(LevelMeterProModuleEditView, AnOverShowsInTheOverColour) {
    meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(2));
    rig.process({meter_square(512, 1.2f), meter_silence(512)});
    rig.idle();
    auto& peak = *rig.view->get_peak_readout();
    EXPECT_GT(peak.getValue(), 0.0f);
    EXPECT_EQ(meter_drawn_colour(peak), peak.over_colour);
    EXPECT_EQ(rig.view->get_bar(1)->second_level, 0.0f);
}

} // namespace
