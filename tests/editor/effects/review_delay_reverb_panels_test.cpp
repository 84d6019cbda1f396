// Review pictures of the delay and reverb panels with the skin the build drew, in
// build/review/editor/effects: the delay on mono, stereo (also synced), 5.1 and 10.1; the filter
// delay on mono, stereo and 10.1; the sample delay on mono and synced on stereo; the echo
// synced; both reverbs on stereo and mono; the sibling product's three; each also selected,
// bypassed and folded. Every picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <string>

#include "delay_panel_checks.h"
#include "editor/effects/delay_module_edit_view.h"
#include "editor/effects/echo_module_edit_view.h"
#include "editor/effects/filter_delay_module_edit_view.h"
#include "editor/effects/reverb_one_module_edit_view.h"
#include "editor/effects/reverb_two_module_edit_view.h"
#include "editor/effects/sample_delay_module_edit_view.h"
#include "editor/effects/saro_delay_module_edit_view.h"
#include "editor/effects/saro_reverb_one_module_edit_view.h"
#include "editor/effects/saro_volume_module_edit_view.h"
#include "effect_panel_pictures.h"

namespace {

using namespace effect_test;
using namespace dsp::sampler;
using namespace VST::quendel;

TEST(ReviewDelayReverbPanels, TheDelays) {
    const int32_t surround = layout_named("5.1 DD Film");
    const int32_t wide = layout_named("10.1 VST");
    ASSERT_GE(surround, 0);
    ASSERT_GE(wide, 0);
    const auto free_delay = [](bool on_surround) {
        auto m = new_delay(on_surround);
        m->set_options(0);
        return m;
    };
    for (const auto& [layout, name] : {std::pair{0, "delay_mono"}, std::pair{surround, "delay_5_1"}}) {
        effect_view_rig<delay_module_edit_view, delay_dsp_fx_module> rig(free_delay(layout > 1), layout_of(layout), true);
        panel_pictures(rig, name, {77, 78});
    }
    {
        effect_view_rig<delay_module_edit_view, delay_dsp_fx_module> rig(free_delay(false), layout_of(1), true);
        rig.f.automation.reading = {1, 14.0f / 38.0f};
        panel_picture(rig.f, "delay_stereo_sync_off", {77, 78});
        rig.click(delay_module_edit_view::tag_sync);
        panel_picture(rig.f, "delay_stereo_sync_on", {77, 78});
        rig.click(delay_module_edit_view::tag_sync);
        panel_pictures(rig, "delay_stereo", {77, 78});
    }
    {
        effect_view_rig<delay_module_edit_view, delay_dsp_fx_module> rig(free_delay(true), layout_of(wide), true);
        panel_pictures(rig, "delay_10_1", {77, 78});
    }
    for (const auto& [layout, name] : {std::pair{0, "filter_delay_mono"}, std::pair{1, "filter_delay_stereo"},
                                       std::pair{wide, "filter_delay_10_1"}}) {
        auto m = new_filter_delay(layout > 1);
        m->set_options(0);
        m->set_low_cut(0.05f);
        m->set_hi_cut(0.4f);
        effect_view_rig<filter_delay_module_edit_view, filter_delay_dsp_fx_module> rig(std::move(m), layout_of(layout),
                                                                                       true);
        panel_pictures(rig, name, {87, 88});
    }
    {
        effect_view_rig<sample_delay_module_edit_view, sample_delay_dsp_fx_module> rig(new_sample_delay(), layout_of(0),
                                                                                       true);
        rig.click(sample_delay_module_edit_view::tag_mono_sync);
        panel_pictures(rig, "sample_delay_mono", {54, 100});
    }
    {
        effect_view_rig<sample_delay_module_edit_view, sample_delay_dsp_fx_module> rig(new_sample_delay(), layout_of(1),
                                                                                       true);
        rig.f.automation.reading = {1, 17.0f / 39.0f};
        panel_pictures(rig, "sample_delay_stereo_sync", {54, 100});
    }
}

TEST(ReviewDelayReverbPanels, EchoAndReverbs) {
    {
        effect_view_rig<echo_module_edit_view, echo_dsp_fx_module> rig(new_echo(), layout_of(1), true);
        rig.f.automation.reading = {1, 17.0f / 38.0f};
        panel_pictures(rig, "echo_sync", {74});
    }
    for (const auto& [layout, suffix] : {std::pair{1, "_stereo"}, std::pair{0, "_mono"}}) {
        {
            effect_view_rig<reverb_one_module_edit_view, reverb_one_dsp_fx_module> rig(new_reverb(), layout_of(layout),
                                                                                       true);
            rig.f.automation.reading = {1, 0.0f};
            panel_pictures(rig, std::string("reverb").append(suffix), {70});
        }
        effect_view_rig<reverb_two_module_edit_view, reverb_two_dsp_fx_module> rig(new_reverb_two(), layout_of(layout),
                                                                                   true);
        rig.f.automation.reading = {1, 0.0f};
        panel_pictures(rig, std::string("reverb_two").append(suffix), {75});
    }
}

// Red pixels of the "SARO" label in the title strip, from (94, 3) to (200, 14) of the view.
template <class Rig>
int saro_label_pixels(Rig& rig) {
    rig.f.settle();
    rig.f.driver.render();
    const CRect v = rig.view->getViewSize();
    int red = 0;
    for (CCoord y = v.top + 3; y < v.top + 14; ++y)
        for (CCoord x = v.left + 94; x < v.left + 200; ++x) {
            const CColor c = rig.f.driver.pixel(x, y);
            if (c.red > 200 && c.green < 80 && c.blue < 80) ++red;
        }
    return red;
}

TEST(ReviewDelayReverbPanels, TheSiblingsThree) {
    {
        effect_view_rig<reverb_one_module_edit_view, reverb_one_dsp_fx_module> rig(new_reverb(), layout_of(1), true);
        EXPECT_EQ(saro_label_pixels(rig), 0);
    }
    {
        effect_view_rig<saro_volume_module_edit_view, saro_volume_dsp_fx_module> rig(new_saro_volume(3.0f),
                                                                                     layout_of(1), true);
        EXPECT_GT(saro_label_pixels(rig), 10);
        panel_pictures(rig, "saro_volume", {55});
    }
    {
        effect_view_rig<saro_delay_module_edit_view, saro_delay_dsp_fx_module> rig(new_saro_delay(), layout_of(1),
                                                                                   true);
        rig.f.automation.reading = {1, 17.0f / 38.0f};
        EXPECT_GT(saro_label_pixels(rig), 10);
        panel_pictures(rig, "saro_delay", {77, 78});
    }
    effect_view_rig<saro_reverb_one_module_edit_view, saro_reverb_one_dsp_fx_module> rig(new_saro_reverb(),
                                                                                         layout_of(1), true);
    rig.f.automation.reading = {1, 0.0f};
    EXPECT_GT(saro_label_pixels(rig), 10);
    panel_pictures(rig, "saro_reverb", {70});
}

} // namespace
