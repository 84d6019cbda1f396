// The crossover filters' panels: their controls and heights, the slope menu, the frequency
// reset, the LFE view's downmix switch, and the sound of both filters on a 5.1 chain.
#include "editor/effects/lfe_filter_module_edit_view.h"

#include <gtest/gtest.h>

#include "base/chunks/chunk.h"
#include "controls/automated_menus.h"
#include "controls/automation_option_menu.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::crossover_filter_dsp_fx_module;
using dsp::sampler::lfe_filter_dsp_fx_module;
using dsp::sampler::satellites_filter_dsp_fx_module;
using VST::quendel::crossover_filter_module_edit_view;
using VST::quendel::lfe_filter_module_edit_view;
using VST::quendel::satellites_filter_module_edit_view;
using lfe_rig = effect_view_rig<lfe_filter_module_edit_view, lfe_filter_dsp_fx_module>;
using satellites_rig = effect_view_rig<satellites_filter_module_edit_view, satellites_filter_dsp_fx_module>;

// 5.1 Music: L R C LFE Ls Rs.
constexpr int32_t lfe_music_51 = 21;
constexpr std::size_t lfe_channel_index = 3;

// As the insert menu makes them: the LFE filter at 300 Hz with downmix, the satellites at 120 Hz.
std::unique_ptr<lfe_filter_dsp_fx_module> make_lfe(int32_t slope = 3, uint32_t mode = 1, float hz = 300.0f) {
    return std::make_unique<lfe_filter_dsp_fx_module>("", 0, dsp::sampler::fx_open, slope, mode, hz, 0.0f);
}
std::unique_ptr<satellites_filter_dsp_fx_module> make_satellites(int32_t slope = 3, float hz = 120.0f) {
    return std::make_unique<satellites_filter_dsp_fx_module>("", 0, dsp::sampler::fx_open, slope, hz, 0.0f);
}

template <class Rig>
void expect_crossover_controls_of(Rig& rig, bool lfe) {
    ASSERT_NE(rig.view, nullptr);
    const std::vector<int32_t> tags = lfe ? std::vector<int32_t>{0, 1, 2, 11, 12, 22, 23}
                                          : std::vector<int32_t>{0, 1, 2, 11, 12, 22};
    EXPECT_EQ(child_tags(*rig.view), tags);
    EXPECT_EQ(rig.control(2)->getViewSize(), CRect(246, 2, 297, 16));
    EXPECT_EQ(rig.control(11)->getViewSize(), CRect(126, 40, 180, 51));
    EXPECT_EQ(rig.control(12)->getViewSize(), CRect(36, 40, 90, 51));
    EXPECT_EQ(rig.control(22)->getViewSize(), CRect(216, 40, 270, 51));
    if (lfe) {
        EXPECT_EQ(rig.control(23)->getViewSize(), CRect(184, 2, 242, 16));
    }
    EXPECT_FLOAT_EQ(rig.control(11)->getDefaultValue(), 110.0f / 290.0f);
    EXPECT_EQ(rig.control(22)->getDefaultValue(), 0.5f);
    EXPECT_EQ(rig.text_of(22), "0.0 dB");
}

TEST(CrossoverFilterModuleEditView, BuiltWithTheirControlsAndHeights) {
    lfe_rig lfe(make_lfe());
    expect_crossover_controls_of(lfe, true);
    EXPECT_EQ(lfe.text_of(11), "300 Hz");
    EXPECT_EQ(lfe.control(23)->getValue(), 1.0f);
    satellites_rig sat(make_satellites());
    expect_crossover_controls_of(sat, false);
    EXPECT_EQ(sat.text_of(11), "120 Hz");
    expect_title_strip(sat, 65);

    // Folded, the LFE view keeps its title strip: downmix and presets in 18 rows.
    lfe.turn(1, 0.0f);
    EXPECT_EQ(lfe.view->get_height(), 18);
    for (VST::Controls::CVSTControl* c : lfe.view->get_controls())
        EXPECT_EQ(c->isVisible(), c->getTag() <= 2 || c->getTag() == 23) << "folded, tag " << c->getTag();
    lfe.turn(1, 1.0f);
    EXPECT_EQ(lfe.view->get_height(), 65);
    for (VST::Controls::CVSTControl* c : lfe.view->get_controls()) EXPECT_TRUE(c->isVisible()) << c->getTag();
}

// Eight slopes; the menu writes the position over 0..7 and the module takes it as parameter 2.
TEST(CrossoverFilterModuleEditView, TheSlopeMenuOffersEightSlopes) {
    lfe_rig rig(make_lfe(0));
    auto* control = rig.view->get_slope_menu();
    auto* menu = dynamic_cast<VST::quendel::filter_slope_menu_ex*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    std::string labels;
    for (platform::option_menu::node* n = menu->items().first(); n; n = menu->items().next_of(n))
        labels += n->get()->label + ";";
    EXPECT_EQ(labels, "1-pole (6 dB);2-pole (12 dB);3-pole (18 dB);4-pole (24 dB);5-pole (30 dB);6-pole (36 dB);"
                      "10-pole (60 dB);12-pole (72 dB);");
    // The engine's answer for slope 0.
    rig.f.automation.reading = {1, 0.0};
    rig.f.settle();
    EXPECT_EQ(control->text, "6 dB");
    rig.f.automation.writes.clear();
    rig.forget_messages();
    ASSERT_TRUE(rig.choose_label(12, "10-pole (60 dB)"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 2);
    EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, 6.0f / 7.0f);
    rig.module->set_parameter(2, rig.f.automation.writes[0].second);
    EXPECT_EQ(rig.module->get_slope(), 9);
    EXPECT_TRUE(rig.sent().empty());
    rig.f.settle();
    EXPECT_EQ(control->text, "60 dB");
}

TEST(CrossoverFilterModuleEditView, DisplaysEditTheModuleAndResetTo120HzAnd0dB) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float hz, db;
        const char* text;
        int32_t parameter;
    };
    const row rows[] = {
        {"frequency at the bottom", 11, 0.0f, 10.0f, 0.0f, "10 Hz", 0},
        {"frequency at the top", 11, 1.0f, 300.0f, 0.0f, "300 Hz", 0},
        {"frequency not a number", 11, NAN, 10.0f, 0.0f, "10 Hz", 0},
        {"volume down", 22, 0.25f, 300.0f, -12.0f, "-12.0 dB", 1},
        {"volume at the top", 22, 1.0f, 300.0f, 24.0f, "24.0 dB", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        lfe_rig rig(make_lfe());
        rig.turn(r.tag, r.value);
        EXPECT_NEAR(rig.module->get_frequency(), r.hz, 1e-3);
        EXPECT_NEAR(rig.module->get_volume_db(), r.db, 1e-4);
        EXPECT_EQ(rig.text_of(r.tag), r.text);
        const auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.parameter);
        EXPECT_FLOAT_EQ(sent[0].item.value, rig.control(r.tag)->getValue());
    }
    // The volume's new gain is the smoother's target.
    lfe_rig rig(make_lfe());
    rig.turn(22, 0.75f);
    // +12 dB: four times the level, as the module's volume law has it.
    EXPECT_NEAR(rig.module->get_gain_ramp().get_pending_target(), 4.0f, 0.03f);

    // Command-click resets: 120 Hz in both views (the LFE filter starts at 300 Hz) and 0 dB.
    lfe_rig lfe(make_lfe(3, 1, 300.0f));
    satellites_rig sat(make_satellites(3, 250.0f));
    lfe.command_click(11);
    sat.command_click(11);
    EXPECT_NEAR(lfe.module->get_frequency(), 120.0f, 1e-3);
    EXPECT_NEAR(sat.module->get_frequency(), 120.0f, 1e-3);
    EXPECT_EQ(lfe.text_of(11), "120 Hz");
    lfe.turn(22, 0.9f);
    lfe.command_click(22);
    EXPECT_EQ(lfe.module->get_volume_db(), 0.0f);
}

// Downmix is the mode word's bit 0: no message, the next block downmixes, the chunk keeps it.
TEST(CrossoverFilterModuleEditView, DownmixTogglesTheModeWordWithoutAMessage) {
    lfe_rig rig(make_lfe(3, 0, 120.0f), audio_channel_info(lfe_music_51));
    rig.forget_messages();
    rig.click(23);
    EXPECT_EQ(rig.control(23)->getValue(), 1.0f);
    EXPECT_EQ(rig.module->get_mode(), 1u);
    EXPECT_TRUE(rig.f.listener.messages.empty());

    std::vector<uint8_t> bytes(rig.module->get_chunk_size());
    ASSERT_TRUE(rig.module->save_chunk(bytes.data(), uint32_t(bytes.size())));
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    auto loaded = crossover_filter_dsp_fx_module::create_from_chunk(
        chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_mode(), 1u);

    // A 20 Hz sine fed only to L reaches the LFE channel once downmixed.
    std::vector<std::vector<float>> in(6, std::vector<float>(24000, 0.0f));
    in[0] = generate({test_signal::sine, 20.0, 0.0, 0.5}, 24000, lfe_rig::rate);
    const auto out = rig.process(in);
    EXPECT_GT(rms(out[lfe_channel_index], 12000), 0.1);

    rig.click(23);
    EXPECT_EQ(rig.module->get_mode(), 0u);
    const auto off = rig.process(in);
    EXPECT_LT(rms(off[lfe_channel_index], 12000), 1e-4);
    EXPECT_TRUE(rig.f.listener.messages.empty());
}

// On 5.1 at 120 Hz and 24 dB per octave: the LFE filter keeps 20 Hz and removes 1 kHz on the
// LFE channel; the satellites filter does the reverse on the others and leaves the LFE alone.
TEST(CrossoverFilterModuleEditView, TheCrossoversSplitTheSpectrumOn51) {
    const std::size_t n = 48000, from = 24000;
    const auto tone = [&](double hz) { return generate({test_signal::sine, hz, 0.0, 0.5}, n, lfe_rig::rate); };
    for (const double hz : {20.0, 1000.0}) {
        SCOPED_TRACE(hz);
        const std::vector<float> in = tone(hz);
        lfe_rig lfe(make_lfe(0, 0, 300.0f), audio_channel_info(lfe_music_51));
        ASSERT_TRUE(lfe.choose_label(12, "4-pole (24 dB)"));
        lfe.module->set_parameter(2, lfe.f.automation.writes.back().second);
        lfe.command_click(11);
        ASSERT_EQ(lfe.module->get_slope(), 3);
        const auto l_out = lfe.process(std::vector<std::vector<float>>(6, in));
        const double lfe_gain = decibels(level_at(l_out[lfe_channel_index], hz, lfe_rig::rate, from) /
                                         level_at(in, hz, lfe_rig::rate, from));
        satellites_rig sat(make_satellites(3, 120.0f), audio_channel_info(lfe_music_51));
        const auto s_out = sat.process(std::vector<std::vector<float>>(6, in));
        const double lfe_kept = decibels(level_at(s_out[lfe_channel_index], hz, lfe_rig::rate, from) /
                                         level_at(in, hz, lfe_rig::rate, from));
        const double left = decibels(level_at(s_out[0], hz, lfe_rig::rate, from) / level_at(in, hz, lfe_rig::rate, from));
        EXPECT_NEAR(lfe_kept, 0.0, 0.01);
        if (hz < 100) {
            EXPECT_NEAR(lfe_gain, 0.0, 1.0);
            EXPECT_LT(left, -40.0);
        } else {
            EXPECT_LT(lfe_gain, -40.0);
            EXPECT_NEAR(left, 0.0, 1.0);
        }
    }
}

TEST(CrossoverFilterModuleEditView, TheFactoryMakesBothViews) {
    EXPECT_EQ(VST::quendel::fx_view_types[52].create, &lfe_filter_module_edit_view::create);
    EXPECT_EQ(VST::quendel::fx_view_types[53].create, &satellites_filter_module_edit_view::create);
}

} // namespace
