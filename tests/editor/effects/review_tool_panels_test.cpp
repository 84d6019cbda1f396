// Review pictures of the meter and tool panels with the skin the build drew, in
// build/review/editor/effects/: the level meters with 1, 2, 5 and 9 channels at levels set by
// processed audio (one channel over 0 dB), the calibration in stereo and 5.1 and its channel
// menu open, the metronome with its lamp lit on the first beat and on another and with host
// sync, the reference tone and the chromatic tuner; each also selected, bypassed and folded.
#include <gtest/gtest.h>


#include "editor/menus/menu_review.h"
#include "effect_panel_pictures.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;
using effect_test::generate;
using effect_test::panel_picture;
using effect_test::panel_pictures;
using effect_test::test_signal;

// Channel k at a level that falls with k; the last one over full scale.
std::vector<std::vector<float>> review_levels(int32_t channels, std::size_t frames) {
    std::vector<std::vector<float>> in;
    for (int32_t k = 0; k < channels; ++k) {
        const double peak = k == channels - 1 ? 1.25 : 0.9 / double(k + 1);
        in.push_back(generate({test_signal::sine, 220.0 * (k + 1), 0, peak}, frames, 48000.0));
    }
    return in;
}

TEST(ReviewToolPanels, TheLevelMetersByChannelCount) {
    for (const int32_t n : {1, 2, 5, 9}) {
        SCOPED_TRACE(n);
        const std::string count = std::to_string(n);
        {
            meter_rig rig(new_level_meter(), layout_of_channels(n), true);
            rig.process(review_levels(n, 4096));
            panel_pictures(rig, "level_meter_" + count + "ch", {57});
        }
        meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(n), true);
        rig.process(review_levels(n, 4096));
        panel_pictures(rig, "level_meter_pro_" + count + "ch", {123});
    }
}

TEST(ReviewToolPanels, TheCalibrationInStereoAnd51WithItsChannelMenuOpen) {
    tool_content content;
    for (const int32_t n : {2, 6}) {
        calibration_rig rig(new_calibration(content), layout_of_channels(n), true);
        // The engine's answer for both menus: the sine on all channels; the sine loaded.
        rig.f.automation.reading = {1, 0.0};
        rig.module->load_source(calibration_dsp_fx_module::source_sine, nullptr);
        EXPECT_TRUE(rig.module->has_reader());
        rig.process(std::vector<std::vector<float>>(std::size_t(n), std::vector<float>(4096, 0.0f)));
        panel_pictures(rig, "calibration_" + std::string(n == 2 ? "stereo" : "5_1"), {101});
    }
    calibration_rig rig(new_calibration(content), layout_of_channels(6), true);
    rig.f.automation.reading = {1, 0.0};
    rig.responder.dismiss();
    rig.click(calibration_module_edit_view::tag_channel_menu);
    rig.idle();
    ASSERT_FALSE(rig.responder.menus_asked().empty());
    EXPECT_EQ(menu_review::save_open(rig.responder.menus_asked().back(), {3}, CRect(0, 0, 240, 240),
                                     menu_review::path("effects", "calibration_channel_menu_open.png")),
              1u);
}

TEST(ReviewToolPanels, TheMetronomeLitAndWithHostSync) {
    tool_content content;
    content.host_clock.set_tempo(96.0);
    content.host_clock.set_time_signature({6, 8});
    metronome_rig rig(new_metronome(content), layout_of_channels(2), true);
    rig.turn(metronome_module_edit_view::tag_tempo, 0.5f);
    const auto until_click = [&] {
        for (int i = 0; i < 200; ++i) {
            rig.process({std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f)});
            if (rig.module->get_last_click_kind() != metronome_dsp_fx_module::beat_none) return;
        }
    };
    // 4/4: the fourth click is the next bar's first beat.
    for (int k = 0; k < 4; ++k) {
        until_click();
        rig.idle();
    }
    panel_picture(rig.f, "metronome_lit_accent", {102});
    until_click();
    panel_picture(rig.f, "metronome_lit_beat", {102});
    rig.f.driver.advance_ms(200);
    rig.turn(metronome_module_edit_view::tag_host_sync, 1.0f);
    panel_pictures(rig, "metronome_host_sync", {102});
}

TEST(ReviewToolPanels, TheReferenceToneAndTheChromaticTuner) {
    {
        tone_rig rig(new_reference_tone(), layout_of_channels(2), true);
        panel_pictures(rig, "reference_tone", {115});
    }
    tuner_rig rig(chromatic_tuner_dsp_fx_module::create_default(), layout_of_channels(2), true);
    panel_pictures(rig, "chromatic_tuner", {128});
}

} // namespace
