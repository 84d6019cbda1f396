// The tremolo and vibrato panels (one shape, two types): construction and defaults, the rate's
// cube-root knob, the sync swap with the second note menu shown whatever the sync, both note
// menus on the one "speed" parameter showing the same item after a choice in either, and the
// audio both modules leave as it is.
#include "editor/effects/tremolo_module_edit_view.h"
#include "editor/effects/vibrato_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/automated_control_menu.h"
#include "controls/option_menu_control.h"
#include "modulation_panel_checks.h"

namespace {

using namespace effect_test;
using dsp::sampler::tremolo_dsp_fx_module;
using dsp::sampler::tremolo_vibrato_settings;
using dsp::sampler::vibrato_dsp_fx_module;
using tremolo_rig = effect_view_rig<VST::quendel::tremolo_module_edit_view, tremolo_dsp_fx_module>;
using vibrato_rig = effect_view_rig<VST::quendel::vibrato_module_edit_view, vibrato_dsp_fx_module>;

tremolo_vibrato_settings tremolo_vibrato_new_settings() {
    return tremolo_vibrato_settings(16, 0, 52.4f, 8.0f, 100.0f, 0);
}

template <class Rig> void tremolo_vibrato_expect_panel(Rig& rig) {
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 16, 21, 23, 22}));
    const std::pair<int32_t, float> defaults[] = {{11, 0.5238095f}, {12, 0.8f},       {15, 1.0f}, {16, 0.0f},
                                                  {21, 0.5238095f}, {22, 0.9283178f}, {23, 1.0f}};
    for (const auto& [tag, value] : defaults) {
        EXPECT_NEAR(rig.control(tag)->getDefaultValue(), value, 1e-5) << tag;
        EXPECT_NEAR(rig.control(tag)->getValue(), value, 1e-3) << tag;
    }
    EXPECT_EQ(rig.text_of(12), "8.00 Hz");
    rig.turn(22, 0.5f);
    EXPECT_FLOAT_EQ(rig.module->settings().frequency.get(), 1.25f);
    EXPECT_EQ(rig.text_of(12), "1.25 Hz");
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 1);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 0.125f);
    rig.turn(21, 1.0f);
    EXPECT_EQ(rig.text_of(11), "100.0 %");
    EXPECT_EQ(rig.sent().back().item.parameter, 0);
    expect_title_strip(rig, 97);
    EXPECT_TRUE(rig.control(14)->isVisible());
    expect_sync_swap(rig, 16, 3, {12, 22}, 13);
    EXPECT_TRUE(rig.control(14)->isVisible());
}

TEST(TremoloVibratoEditView, BothPanels) {
    {
        SCOPED_TRACE("tremolo");
        tremolo_rig rig(std::make_unique<tremolo_dsp_fx_module>("", 0, dsp::sampler::fx_open,
                                                                tremolo_vibrato_new_settings()));
        tremolo_vibrato_expect_panel(rig);
    }
    SCOPED_TRACE("vibrato");
    vibrato_rig rig(std::make_unique<vibrato_dsp_fx_module>("", 0, dsp::sampler::fx_open,
                                                            tremolo_vibrato_new_settings()));
    tremolo_vibrato_expect_panel(rig);
}

// A choice in either menu reaches "speed"; at the next idle both show it.
TEST(TremoloVibratoEditView, BothNoteMenusShowTheSameItem) {
    tremolo_rig rig(std::make_unique<tremolo_dsp_fx_module>("", 0, dsp::sampler::fx_open,
                                                            tremolo_vibrato_new_settings()));
    rig.click(16);
    const auto menu_of = [&rig](int32_t tag) {
        auto* c = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(tag));
        return static_cast<VST::quendel::automated_control_menu*>(c->get_menu());
    };
    for (const auto& [tag, label] : {std::pair{13, "1 / 2"}, std::pair{14, "3 / 16"}, std::pair{13, "8"}}) {
        SCOPED_TRACE(label);
        rig.f.automation.writes.clear();
        ASSERT_TRUE(rig.choose_label(tag, label));
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 4);
        rig.module->set_parameter(4, rig.f.automation.writes[0].second);
        rig.f.automation.reading = {1, rig.module->get_parameter(4)};
        rig.idle();
        EXPECT_EQ(menu_of(13)->value, menu_of(14)->value);
        EXPECT_EQ(menu_of(13)->get_text(), menu_of(14)->get_text());
        EXPECT_EQ(menu_of(13)->get_text(), menu_of(tag)->get_text());
    }
}

TEST(TremoloVibratoEditView, TheAudioPassesAsItIs) {
    tremolo_rig rig(std::make_unique<tremolo_dsp_fx_module>("", 0, dsp::sampler::fx_open,
                                                            tremolo_vibrato_new_settings()));
    const auto in = generate({test_signal::sine, 440, 0, 0.5}, 4800, tremolo_rig::rate);
    for (const float intensity : {0.0f, 1.0f}) {
        rig.turn(21, intensity);
        const auto out = rig.process({in, in});
        EXPECT_EQ(out[0], in);
    }
}

} // namespace
