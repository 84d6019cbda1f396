// Review pictures of the surround panels with the skin the build drew, in
// build/review/editor/effects/: the surround manager on stereo, 5.1 and 7.1 with sync off and
// on, both crossover filters, and the VST slot with a plug-in's name and with a missing one;
// each also selected, bypassed and folded.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_temp_folder.h"
#include "editor/effects/lfe_filter_module_edit_view.h"
#include "editor/effects/vst_module_edit_view.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"
#include "editor/effects/surround_manager_module_edit_view.h"
#include "editor/effects/surround_panner_module_edit_view.h"
#include "effect_panel_pictures.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::surround_manager_dsp_fx_module;
using VST::quendel::surround_manager_module_edit_view;

TEST(ReviewSurroundPanels, TheManagerOnThreeLayoutsWithSyncOffAndOn) {
    const struct {
        const char* name;
        int32_t layout;
    } layouts[] = {{"stereo", 1}, {"5_1", 21}, {"7_1", 76}};
    for (const auto& l : layouts) {
        for (const bool sync : {false, true}) {
            SCOPED_TRACE(l.name);
            effect_view_rig<surround_manager_module_edit_view, surround_manager_dsp_fx_module> rig(
                std::make_unique<surround_manager_dsp_fx_module>("", 0, dsp::sampler::fx_open, 0, nullptr,
                                                                 surround_manager_dsp_fx_module::default_items()),
                audio_channel_info(l.layout), true);
            ASSERT_NE(rig.view, nullptr);
            rig.turn(surround_manager_module_edit_view::row_tag(0, surround_manager_module_edit_view::gain), 0.3f);
            if (sync) rig.turn(surround_manager_module_edit_view::tag_sync, 1.0f);
            // The engine's answer for the menus: speaker L, the note "1 / 4" (position 10 of 39).
            rig.f.automation.reading = {1, sync ? 10.0 / 39.0 : 1.0 / 44.0};
            panel_pictures(rig, std::string("surround_manager_") + l.name + (sync ? "_sync" : ""), {109});
        }
    }
}

TEST(ReviewSurroundPanels, TheCrossoverFilters) {
    {
        effect_view_rig<VST::quendel::lfe_filter_module_edit_view, dsp::sampler::lfe_filter_dsp_fx_module> rig(
            std::make_unique<dsp::sampler::lfe_filter_dsp_fx_module>("", 0, dsp::sampler::fx_open, 3, 1, 120.0f,
                                                                     -3.0f),
            audio_channel_info(21), true);
        rig.f.automation.reading = {1, 3.0 / 7.0};
        panel_pictures(rig, "lfe_filter", {117});
    }
    effect_view_rig<VST::quendel::satellites_filter_module_edit_view, dsp::sampler::satellites_filter_dsp_fx_module>
        rig(std::make_unique<dsp::sampler::satellites_filter_dsp_fx_module>("", 0, dsp::sampler::fx_open, 6, 80.0f,
                                                                            0.0f),
            audio_channel_info(21), true);
    rig.f.automation.reading = {1, 6.0 / 7.0};
    panel_pictures(rig, "satellites_filter", {118});
}

// The slot with the test instrument in it, and one whose plug-in is missing.
TEST(ReviewSurroundPanels, TheVstSlotWithAPluginAndWithAMissingOne) {
    testing_support::temp_folder temp;
    const std::string root = temp.folder("VST Plug-Ins");
    std::filesystem::copy_file(OBERLUNE_TEST_SINE, std::filesystem::path(root) / "test_sine.so");
    vst::vst_library_pool pool(nullptr);
    pool.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
    pool.load(files::filepath(root));
    vst::vst_master master;
    using slot_rig = effect_view_rig<VST::quendel::vst_module_edit_view, dsp::sampler::vst_dsp_fx_module>;
    {
        slot_rig rig(std::make_unique<dsp::sampler::vst_dsp_fx_module>("vst fx", 0, dsp::sampler::fx_open, &master,
                                                                       &pool, nullptr, VST_FOUR_CC('O', 'l', 'T', 's'),
                                                                       0, "Test Sine", ""),
                     audio_channel_info(1), true);
        ASSERT_NE(rig.view, nullptr);
        EXPECT_TRUE(rig.module->has_plugin());
        panel_pictures(rig, "vst_slot", {29});
    }
    slot_rig rig(std::make_unique<dsp::sampler::vst_dsp_fx_module>("vst fx", 0, dsp::sampler::fx_open, &master, &pool,
                                                                   nullptr, 0, 0, "Missing Reverb", ""),
                 audio_channel_info(1), true);
    ASSERT_NE(rig.view, nullptr);
    rig.idle();
    EXPECT_FALSE(rig.view->shows_available());
    panel_pictures(rig, "vst_slot_missing", {29});
}

// The panner in its three modes on 5.1, with levels in its meter from processed audio.
TEST(ReviewSurroundPanels, ThePannerInItsThreeModesOn51) {
    const char* names[] = {"stereo", "mono", "surround"};
    for (int32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(names[mode]);
        dsp::sampler::surround_panner_settings s;
        s.mode = mode;
        s.angle_l = 300.0f;
        s.distance_l = 60.0f;
        s.angle_r = 60.0f;
        s.distance_r = 60.0f;
        effect_view_rig<VST::quendel::surround_panner_module_edit_view, dsp::sampler::surround_panner_dsp_fx_module>
            rig(std::make_unique<dsp::sampler::surround_panner_dsp_fx_module>("", 0, dsp::sampler::fx_open, s),
                audio_channel_info(21), true);
        ASSERT_NE(rig.view, nullptr);
        rig.process({test_signal::sine, 330.0, 0.0, 0.8}, 4096, 6);
        rig.idle(2);
        panel_pictures(rig, std::string("surround_panner_") + names[mode] + "_5_1", {116});
    }
}

} // namespace
