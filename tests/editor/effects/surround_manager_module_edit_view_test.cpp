// The surround manager's panel: its rows in the layout's order, sync and link over all eleven
// speakers, the switches that send nothing, the delay and gain texts, the output menus, folding,
// and the sound of one speaker's gain, mute and phase.
#include "editor/effects/surround_manager_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/automated_menus.h"
#include "controls/automation_option_menu.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::surround_manager_dsp_fx_module;
using dsp::sampler::surround_manager_item;
using VST::quendel::surround_manager_module_edit_view;
using manager_rig = effect_view_rig<surround_manager_module_edit_view, surround_manager_dsp_fx_module>;
using MV = surround_manager_module_edit_view;

constexpr int32_t manager_stereo = 1;
constexpr int32_t manager_film_50 = 16;  // L C R Ls Rs
constexpr int32_t manager_music_51 = 21; // L R C LFE Ls Rs
constexpr int32_t manager_music_71 = 76; // L R C LFE Ls Rs L2 R2
constexpr int32_t manager_generic_4 = 32;

std::unique_ptr<surround_manager_dsp_fx_module> make_manager(uint32_t link = 0) {
    return std::make_unique<surround_manager_dsp_fx_module>("", 0, dsp::sampler::fx_open, link, nullptr,
                                                            surround_manager_dsp_fx_module::default_items());
}

// The labels of the shown rows, top to bottom, with their tops.
std::vector<std::pair<std::string, CCoord>> manager_shown_rows(const manager_rig& rig) {
    std::vector<std::pair<std::string, CCoord>> rows;
    for (int32_t k = 0; k < MV::row_count; ++k) {
        auto* label = rig.view->get_row_control(k, MV::label);
        if (label->isVisible()) rows.emplace_back(audio_channel_info::position_name(k), label->getViewSize().top);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return rows;
}

TEST(SurroundManagerModuleEditView, RowsFollowTheLayoutsOrderAndTheHeightItsCount) {
    struct row {
        const char* name;
        audio_channel_info layout;
        std::vector<std::pair<std::string, CCoord>> rows;
        int32_t height;
    };
    const row rows[] = {
        {"stereo", audio_channel_info(manager_stereo), {{"L", 52}, {"R", 67}}, 86},
        {"5.0 film", audio_channel_info(manager_film_50), {{"L", 52}, {"C", 67}, {"R", 82}, {"Ls", 97}, {"Rs", 112}}, 131},
        {"4 generic channels", audio_channel_info(manager_generic_4), {}, 116},
        // A count past the layout's speakers: an empty line for the third channel.
        {"stereo with a third channel", audio_channel_info(manager_stereo, 3), {{"L", 52}, {"R", 67}}, 101},
        {"no channels", audio_channel_info(-1, 0), {}, 56},
        {"a count past every table", audio_channel_info(manager_stereo, 1000000), {{"L", 52}, {"R", 67}}, 56 + 15 * 43},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        manager_rig rig(make_manager(), r.layout);
        ASSERT_NE(rig.view, nullptr);
        EXPECT_EQ(manager_shown_rows(rig), r.rows);
        EXPECT_EQ(rig.view->get_height(), r.height);
        // Every shown row has its seven other controls at its line, the delay display in place
        // of the note menu.
        for (int32_t k = 0; k < MV::row_count; ++k) {
            if (!rig.view->get_row_control(k, MV::label)->isVisible()) continue;
            const CCoord y = rig.view->get_row_control(k, MV::label)->getViewSize().top;
            EXPECT_EQ(rig.view->get_row_control(k, MV::delay)->getViewSize(), CRect(185, y + 1, 241, y + 14));
            EXPECT_EQ(rig.view->get_row_control(k, MV::solo)->getViewSize(), CRect(32, y + 1, 54, y + 14));
            EXPECT_EQ(rig.view->get_row_control(k, MV::output)->getViewSize(), CRect(245, y + 1, 301, y + 14));
            EXPECT_TRUE(rig.view->get_row_control(k, MV::delay)->isVisible());
            EXPECT_FALSE(rig.view->get_row_control(k, MV::note)->isVisible());
        }
    }
}

TEST(SurroundManagerModuleEditView, BuiltInItsOrderWithItsDefaults) {
    manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
    std::vector<int32_t> tags{0, 1, 2};
    for (int32_t k = 0; k < MV::row_count; ++k)
        for (int32_t c = 0; c < MV::column_count; ++c) tags.push_back(10 + 10 * k + c);
    tags.push_back(3);
    tags.push_back(4);
    EXPECT_EQ(child_tags(*rig.view), tags);
    EXPECT_EQ(rig.control(3)->getViewSize(), CRect(185, 22, 241, 35));
    EXPECT_EQ(rig.control(4)->getViewSize(), CRect(245, 22, 301, 35));
    EXPECT_EQ(rig.control(MV::row_tag(0, MV::delay))->getDefaultValue(), 0.0f);
    EXPECT_EQ(rig.control(MV::row_tag(0, MV::gain))->getDefaultValue(), 0.5f);
    expect_title_strip(rig, 86);
}

TEST(SurroundManagerModuleEditView, SyncSwapsEveryDelayForItsNoteMenu) {
    manager_rig rig(make_manager(), audio_channel_info(manager_music_51));
    rig.forget_messages();
    rig.turn(MV::tag_sync, 1.0f);
    for (int32_t k = 0; k < MV::row_count; ++k) EXPECT_TRUE(rig.module->get_item(k).has(surround_manager_item::flag_sync));
    for (int32_t k : {0, 1, 2, 3, 4, 5}) {
        EXPECT_FALSE(rig.view->get_row_control(k, MV::delay)->isVisible()) << k;
        EXPECT_TRUE(rig.view->get_row_control(k, MV::note)->isVisible()) << k;
        EXPECT_EQ(rig.view->get_row_control(k, MV::note)->getViewSize(),
                  rig.view->get_row_control(k, MV::delay)->getViewSize());
    }
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, 22);
    EXPECT_EQ(sent[0].item.value, 1.0f);
    rig.turn(MV::tag_sync, 0.0f);
    EXPECT_TRUE(rig.view->get_row_control(0, MV::delay)->isVisible());
    EXPECT_FALSE(rig.view->get_row_control(0, MV::note)->isVisible());
    sent = rig.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].item.parameter, 22);
    EXPECT_EQ(sent[1].item.value, 0.0f);
    // Sync set from elsewhere (automation of parameter 22) shows at the next idle.
    rig.automate(22, 1.0f);
    rig.idle();
    EXPECT_TRUE(rig.view->get_row_control(3, MV::note)->isVisible());
}

// Link on: the centre's gain at 0.75 sets all eleven to +12 dB and sends only "gain c".
TEST(SurroundManagerModuleEditView, LinkedEditsReachEveryItemButReportTheirOwnRow) {
    manager_rig rig(make_manager(), audio_channel_info(manager_music_51));
    rig.turn(MV::tag_link, 1.0f);
    EXPECT_EQ(rig.module->get_link(), 1u);
    rig.forget_messages();
    rig.turn(MV::row_tag(2, MV::gain), 0.75f);
    for (int32_t k = 0; k < MV::row_count; ++k)
        EXPECT_FLOAT_EQ(rig.module->get_item(k).get_gain_normalized(), 0.75f) << k;
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, 5);
    EXPECT_FLOAT_EQ(sent[0].item.value, 0.75f);
    EXPECT_EQ(rig.text_of(MV::row_tag(9, MV::gain)), "12.0 dB");
    rig.turn(MV::row_tag(4, MV::delay), 0.05f);
    for (int32_t k = 0; k < MV::row_count; ++k) EXPECT_NEAR(rig.module->get_item(k).get_delay().get(), 250.0f, 1e-3);
    ASSERT_EQ(rig.sent().size(), 2u);
    EXPECT_EQ(rig.sent()[1].item.parameter, 8);
}

// Phase, mute and solo change their item's bit (every item's while linked) and send nothing.
TEST(SurroundManagerModuleEditView, SwitchesChangeItemBitsWithoutAMessage) {
    struct row {
        int32_t column;
        surround_manager_item::flag bit;
    };
    const row rows[] = {{MV::phase, surround_manager_item::flag_invert},
                        {MV::mute, surround_manager_item::flag_mute},
                        {MV::solo, surround_manager_item::flag_solo}};
    for (const bool linked : {false, true}) {
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << "column " << r.column << (linked ? " linked" : ""));
            manager_rig rig(make_manager(linked ? 1 : 0), audio_channel_info(manager_stereo));
            rig.forget_messages();
            rig.click(MV::row_tag(1, r.column));
            for (int32_t k = 0; k < MV::row_count; ++k)
                EXPECT_EQ(rig.module->get_item(k).has(r.bit), linked || k == 1) << k;
            EXPECT_EQ(rig.control(MV::row_tag(1, r.column))->getValue(), 1.0f);
            EXPECT_TRUE(rig.f.listener.messages.empty());
            rig.turn(MV::row_tag(1, r.column), 0.99f);
            EXPECT_FALSE(rig.module->get_item(1).has(r.bit));
        }
    }
}

TEST(SurroundManagerModuleEditView, DelayAndGainTextsAndResets) {
    struct row {
        int32_t column;
        float value;
        const char* text;
    };
    const row rows[] = {
        {MV::delay, 0.0f, "0.00 ms"},          {MV::delay, 99.99f / 5000.0f, "99.99 ms"},
        {MV::delay, 250.0f / 5000.0f, "250.0 ms"}, {MV::delay, 1.0f, "5.000 s"},
        {MV::gain, 0.5f, "0.0 dB"},             {MV::gain, 0.0f, "-24.0 dB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
        // The text of the control's value (the module keeps 0.1 ms steps).
        rig.control(MV::row_tag(0, r.column))->setValue(r.value);
        EXPECT_EQ(rig.text_of(MV::row_tag(0, r.column)), r.text);
    }
    manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
    rig.turn(MV::row_tag(1, MV::delay), 0.5f);
    rig.turn(MV::row_tag(1, MV::gain), 0.9f);
    rig.command_click(MV::row_tag(1, MV::delay));
    rig.command_click(MV::row_tag(1, MV::gain));
    EXPECT_EQ(rig.module->get_item(1).get_delay().get(), 0.0f);
    EXPECT_EQ(rig.module->get_item(1).get_gain_normalized(), 0.5f);
}

std::string manager_menu_labels(platform::option_menu::menu* m) {
    std::string labels;
    for (platform::option_menu::node* n = m->items().first(); n; n = m->items().next_of(n))
        labels += n->get()->label + "(" +
                  std::to_string(static_cast<const platform::option_menu::menu_item_ex<int>*>(n->get())->data) + ");";
    return labels;
}

// The output menus list the module's layout when they open, end with "L + R" (44) where both
// front speakers are, and have no "All Channels"; a speaker of -1 checks nothing.
TEST(SurroundManagerModuleEditView, OutputMenusListTheModulesLayout) {
    manager_rig rig(make_manager(), audio_channel_info(manager_music_51));
    auto* menu = rig.view->get_output_menu(0);
    EXPECT_EQ(manager_menu_labels(menu), "L(1);R(2);C(3);LFE(4);Ls(5);Rs(6);--(-2);L + R(44);");
    rig.f.automation.writes.clear();
    ASSERT_TRUE(rig.choose_label(MV::row_tag(0, MV::output), "L + R"));
    ASSERT_EQ(rig.f.automation.writes.size(), 1u);
    EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 34);
    EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, 1.0f);
    rig.module->set_parameter(34, rig.f.automation.writes[0].second);
    EXPECT_EQ(rig.module->get_item(0).get_output(), audio_channel_info::position_left_and_right);

    // A layout change rebuilds the menus at the next idle; a speaker of -1 checks no item.
    rig.f.chain.set_channel_info(audio_channel_info(manager_generic_4));
    rig.module->set_parameter(36, 0.0f);
    EXPECT_EQ(rig.module->get_item(2).get_output(), -1);
    rig.idle();
    EXPECT_EQ(manager_menu_labels(rig.view->get_output_menu(3)), "Ch. 1(12);Ch. 2(13);Ch. 3(14);Ch. 4(15);");
    EXPECT_EQ(rig.view->get_height(), 116);
    rig.f.chain.set_channel_info(audio_channel_info(manager_stereo));
    rig.module->set_changed();
    rig.idle();
    EXPECT_EQ(manager_menu_labels(rig.view->get_output_menu(2)), "L(1);R(2);--(-2);L + R(44);");
    rig.f.automation.reading = {1, rig.module->get_parameter(36)};
    rig.view->get_output_menu(2)->update();
    EXPECT_EQ(rig.view->get_output_menu(2)->get_text(), "");
}

// Folding hides sync, link and every row; unfolding shows them by the layout pass alone.
TEST(SurroundManagerModuleEditView, FoldingHidesTheSwitchesAndTheRows) {
    manager_rig rig(make_manager(), audio_channel_info(manager_music_71));
    EXPECT_EQ(rig.view->get_height(), 56 + 15 * 8);
    rig.turn(1, 0.0f);
    EXPECT_EQ(rig.view->get_height(), 18);
    for (VST::Controls::CVSTControl* c : rig.view->get_controls())
        EXPECT_EQ(c->isVisible(), c->getTag() <= 2) << c->getTag();
    rig.module->set_gain(0, 0.1f); // not read again by the fold
    rig.turn(1, 1.0f);
    EXPECT_EQ(manager_shown_rows(rig).size(), 8u);
    EXPECT_TRUE(rig.control(3)->isVisible());
    EXPECT_TRUE(rig.control(4)->isVisible());
    EXPECT_EQ(rig.control(MV::row_tag(0, MV::gain))->getValue(), 0.5f);
}

// "R" at -24 dB lowers the right channel by 24 dB; mute silences it; phase negates it.
TEST(SurroundManagerModuleEditView, GainMuteAndPhaseOfOneSpeaker) {
    const test_signal sine{test_signal::sine, 440.0, 0.0, 0.5};
    const std::size_t n = 48000, from = 24000;
    const std::vector<float> in = generate(sine, n, manager_rig::rate);
    {
        manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
        rig.turn(MV::row_tag(1, MV::gain), 0.0f);
        const auto out = rig.process(std::vector<std::vector<float>>(2, in));
        // The module's volume law halves the level every 6 dB: -24.08 dB.
        EXPECT_NEAR(decibels(rms(out[1], from) / rms(in, from)), -24.0, 0.1);
        EXPECT_NEAR(decibels(rms(out[0], from) / rms(in, from)), 0.0, 0.01);
    }
    {
        manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
        rig.click(MV::row_tag(1, MV::mute));
        const auto out = rig.process(std::vector<std::vector<float>>(2, in));
        EXPECT_LT(rms(out[1], from), 1e-6);
        EXPECT_NEAR(decibels(rms(out[0], from) / rms(in, from)), 0.0, 0.01);
    }
    {
        manager_rig rig(make_manager(), audio_channel_info(manager_stereo));
        rig.click(MV::row_tag(1, MV::phase));
        const auto out = rig.process(std::vector<std::vector<float>>(2, in));
        for (std::size_t i = from; i < n; i += 997) {
            EXPECT_FLOAT_EQ(out[1][i], -in[i]) << i;
            EXPECT_FLOAT_EQ(out[0][i], in[i]) << i;
        }
    }
}

} // namespace
