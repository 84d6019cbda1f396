// The sample delay and echo panels: the sample delay's arrangements (centre alone on mono, left,
// link, right and sync on any other chain, whose bypass is disabled beyond stereo), its link
// that sets all nine delays with one message, typed times in 0.1 ms steps, its note menus with
// "off" read back through the module; the echo's cube-root delay knob, its five-step echos, its
// resets, its sync swap and de pan on stereo only; and the sound of both.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/automated_control_menu.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "delay_panel_checks.h"
#include "editor/effects/echo_module_edit_view.h"
#include "editor/effects/sample_delay_module_edit_view.h"
#include "fx/delay/delay_memory.h"

namespace {

using namespace effect_test;
using dsp::sampler::echo_dsp_fx_module;
using dsp::sampler::sample_delay_dsp_fx_module;
using VST::quendel::echo_module_edit_view;
using VST::quendel::module_fx_edit_view;
using VST::quendel::sample_delay_module_edit_view;
using sample_delay_rig = effect_view_rig<sample_delay_module_edit_view, sample_delay_dsp_fx_module>;
using echo_rig = effect_view_rig<echo_module_edit_view, echo_dsp_fx_module>;

std::unique_ptr<sample_delay_dsp_fx_module> free_sample_delay() {
    auto m = new_sample_delay();
    m->set_options(0);
    return m;
}

std::set<int32_t> sample_delay_shown_tags(const module_fx_edit_view& view) {
    std::set<int32_t> tags;
    for (VST::Controls::CVSTControl* c : view.get_controls())
        if (c->isVisible()) tags.insert(c->getTag());
    return tags;
}

TEST(SampleDelayModuleEditView, ArrangesItselfByTheLayout) {
    const struct {
        int32_t layout;
        bool synced;
        std::set<int32_t> shown;
        bool bypass_enabled;
    } cases[] = {
        {0, false, {0, 1, 2, 14, 19}, true},
        {0, true, {0, 1, 2, 17, 19}, true},
        {1, false, {0, 1, 2, 11, 12, 13, 18}, true},
        {1, true, {0, 1, 2, 13, 15, 16, 18}, true},
        {2, false, {0, 1, 2, 11, 12, 13, 18}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << (c.synced ? " synced" : ""));
        auto m = free_sample_delay();
        if (c.synced) m->set_options(sample_delay_dsp_fx_module::option_sync);
        sample_delay_rig rig(std::move(m), layout_of(c.layout));
        rig.idle();
        EXPECT_EQ(sample_delay_shown_tags(*rig.view), c.shown);
        EXPECT_EQ(rig.view->get_bypass_button()->isEnabled(), c.bypass_enabled);
        EXPECT_EQ(rig.view->get_height(), 65);
    }
    sample_delay_rig stereo(free_sample_delay(), layout_of(1));
    EXPECT_EQ(stereo.control(18)->getViewSize().left - stereo.view->getViewSize().left, 233);
    // Sync swaps each shown delay for its note menu in its place and reports parameter 9.
    stereo.click(18);
    EXPECT_EQ(stereo.sent().back().item.parameter, 9);
    EXPECT_EQ(stereo.sent().back().item.value, 1.0f);
    EXPECT_EQ(stereo.control(15)->getViewSize(), stereo.control(11)->getViewSize());
    EXPECT_TRUE(stereo.control(15)->isVisible() && !stereo.control(11)->isVisible());
}

TEST(SampleDelayModuleEditView, LinkTypedTimesAndResets) {
    sample_delay_rig rig(free_sample_delay(), layout_of(1));
    rig.click(13);
    EXPECT_EQ(rig.module->get_options(), uint32_t(sample_delay_dsp_fx_module::option_link));
    rig.forget_messages();
    rig.turn(11, 120.0f / 5000.0f);
    for (int32_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(rig.module->get_time(k), 120.0f) << k;
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 120.0f / 5000.0f);
    rig.click(13);
    const struct {
        const char* typed;
        float ms;
        const char* shown;
    } typed[] = {{"12.34", 12.3f, "12.30 ms"}, {"250", 250.0f, "250.0 ms"}, {"1500", 1500.0f, "1.500 s"},
                 {"nan", 0.0f, "0.00 ms"}, {"9000", 5000.0f, "5.000 s"}};
    for (const auto& t : typed) {
        rig.type(12, t.typed);
        EXPECT_NEAR(rig.module->get_time(1), t.ms, 1e-3) << t.typed;
        EXPECT_EQ(rig.text_of(12), t.shown) << t.typed;
    }
    rig.turn(12, 0.5f);
    rig.command_click(12);
    EXPECT_FLOAT_EQ(rig.module->get_time(1), 0.0f);
}

// Every item of the note menu with "off": value / 39 into the parameter, the module's note from
// it, and the menu reading the parameter back shows the same item; "3 / 4" first.
TEST(SampleDelayModuleEditView, EveryNoteItemReadsBackAsItself) {
    auto m = new_sample_delay();
    m->set_options(sample_delay_dsp_fx_module::option_sync);
    sample_delay_rig rig(std::move(m), layout_of(1));
    auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(rig.control(15));
    ASSERT_NE(control, nullptr);
    auto* menu = static_cast<VST::quendel::automated_control_menu*>(control->get_menu());
    int chosen = 0;
    bool default_seen = false;
    auto& items = menu->items();
    for (auto* n = items.first(); n; n = items.next_of(n)) {
        const int* data = VST::quendel::automated_control_menu::data_of(n);
        if (!data || *data < 0) continue;
        const int value = *data;
        SCOPED_TRACE(n->get()->label);
        if (value == sample_delay_module_edit_view::default_note_value) {
            EXPECT_EQ(n->get()->label, "3 / 4");
            default_seen = true;
        }
        rig.f.automation.writes.clear();
        menu->item_selected(nullptr, n);
        rig.view->valueChanged(nullptr, control);
        ASSERT_EQ(rig.f.automation.writes.size(), 1u);
        EXPECT_EQ(rig.f.automation.writes[0].first.parameter, 10);
        EXPECT_FLOAT_EQ(rig.f.automation.writes[0].second, float(value) / 39.0f);
        rig.module->set_parameter(10, rig.f.automation.writes[0].second);
        EXPECT_EQ(rig.module->get_note(0), value);
        rig.f.automation.reading = {1, rig.module->get_parameter(10)};
        menu->value = -1;
        menu->last_flags = -1;
        menu->update();
        EXPECT_EQ(menu->value, value);
        ++chosen;
    }
    EXPECT_EQ(chosen, 40);
    EXPECT_TRUE(default_seen);
}

TEST(SampleDelayModuleEditView, ShiftsTheLeftChannelByItsTime) {
    sample_delay_rig rig(free_sample_delay(), layout_of(1));
    rig.turn(11, 120.0f / 5000.0f);
    std::vector<std::vector<float>> in(2, std::vector<float>(8000, 0.0f));
    in[0][0] = in[1][0] = 1.0f;
    const auto out = rig.process(in);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        if (std::fabs(out[0][i]) > std::fabs(out[0][peak])) peak = i;
    EXPECT_EQ(peak, 5760u);
    EXPECT_NEAR(out[1][0], 1.0f, 1e-6);
}

// ---- the echo ---------------------------------------------------------------------------------

std::unique_ptr<echo_dsp_fx_module> free_echo() {
    auto m = new_echo();
    m->set_sync(0);
    return m;
}

TEST(EchoModuleEditView, KnobsDisplaysAndResets) {
    echo_rig rig(free_echo(), layout_of(1));
    expect_title_strip(rig, 122);
    rig.turn(echo_module_edit_view::tag_delay_knob, 0.5f);
    EXPECT_NEAR(rig.module->get_delay_ms(), 625.9f, 1e-3);
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 0);
    EXPECT_NEAR(rig.sent()[0].item.value, 624.9f / 4999.0f, 1e-6);
    EXPECT_EQ(rig.text_of(echo_module_edit_view::tag_delay_display), "625.9 ms");
    EXPECT_NE(rig.module->get_option(), 0);
    rig.forget_messages();
    rig.turn(echo_module_edit_view::tag_echos_display, 0.5f);
    EXPECT_EQ(rig.module->get_echos(), 4);
    EXPECT_FLOAT_EQ(rig.sent().back().item.value, 0.6f);
    EXPECT_EQ(rig.text_of(echo_module_edit_view::tag_echos_display), "4");
    for (const int32_t tag : {echo_module_edit_view::tag_delay_display, echo_module_edit_view::tag_delay_knob}) {
        rig.turn(echo_module_edit_view::tag_delay_knob, 0.9f);
        rig.command_click(tag);
        EXPECT_FLOAT_EQ(rig.module->get_delay_ms(), 500.0f) << tag;
    }
    rig.turn(echo_module_edit_view::tag_mix_display, 0.3f);
    EXPECT_FLOAT_EQ(rig.module->get_wet_factor(), 0.3f);
    EXPECT_FLOAT_EQ(rig.control(echo_module_edit_view::tag_mix_bar)->getValue(), 0.3f);
}

TEST(EchoModuleEditView, SyncSwapAndDePanOnStereoOnly) {
    echo_rig rig(free_echo(), layout_of(1));
    EXPECT_TRUE(rig.control(15)->isVisible() && rig.control(25)->isVisible());
    rig.click(echo_module_edit_view::tag_sync_button);
    EXPECT_EQ(rig.sent().back().item.parameter, 5);
    EXPECT_EQ(rig.sent().back().item.value, 1.0f);
    EXPECT_TRUE(rig.control(13)->isVisible());
    EXPECT_FALSE(rig.control(12)->isVisible() || rig.control(22)->isVisible());
    rig.click(echo_module_edit_view::tag_sync_button);
    EXPECT_EQ(rig.sent().back().item.value, 0.0f);
    EXPECT_TRUE(rig.control(12)->isVisible() && rig.control(22)->isVisible());
    echo_rig mono(free_echo(), layout_of(0));
    EXPECT_FALSE(mono.control(15)->isVisible() || mono.control(25)->isVisible());
    EXPECT_TRUE(mono.control(18)->isVisible() && mono.control(28)->isVisible());
}

// The knob at its middle: the first echo 625.9 ms (30043 frames at 48 kHz) after the impulse.
TEST(EchoModuleEditView, TheFirstEchoFollowsTheKnob) {
    auto m = free_echo();
    m->set_dry_wet_mix_normalized(1.0f);
    echo_rig rig(std::move(m), layout_of(0));
    rig.turn(echo_module_edit_view::tag_delay_knob, 0.5f);
    // The longer line is grown off the audio thread and installed at a later block.
    rig.process(std::vector<std::vector<float>>(1, std::vector<float>(64, 0.0f)));
    ASSERT_TRUE(dsp::sampler::wait_for_delay_memory_worker(5000));
    std::vector<std::vector<float>> in(1, std::vector<float>(32000, 0.0f));
    in[0][0] = 1.0f;
    const auto out = rig.process(in);
    // The dry impulse and its first frames left behind.
    std::size_t first = 0;
    for (std::size_t i = 1000; i < out[0].size() && first == 0; ++i)
        if (std::fabs(out[0][i]) > 1e-4f) first = i;
    EXPECT_EQ(first, 30043u);
}

} // namespace
