// The section page's rows on the standard editor with real layers and sections: every selected
// section changes and only a single one reports, the filter's twins, counts held to their range,
// the switches the plug-in section leaves alone, the removals after their questions (asked
// with no lock held, the audio thread rendering meanwhile), the module page and the keyswitch
// hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <vector>

#include "base/test_wait.h"
#include "editor/core/main_view.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "section_text_rows_fixture.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"

namespace section_rows_tests {

using namespace section_text_rows_test;

class SectionRows : public ::testing::Test, public section_text_rows_editor {
protected:
    float volume_db(layer_audio* layer, int32_t id) {
        return section(layer, id)->volume().get_value().get_db();
    }
    // One block of the host's.
    void render(int32_t frames = 64) {
        if (!running) {
            dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            dispatch(effSetBlockSize, 0, frames);
            dispatch(effMainsChanged, 0, 1);
            running = true;
        }
        AEffect* e = plugin->getAeffect();
        std::vector<std::vector<float>> channels(std::size_t(e->numOutputs),
                                                 std::vector<float>(std::size_t(frames)));
        std::vector<float*> outputs;
        for (std::vector<float>& c : channels)
            outputs.push_back(c.data());
        e->processReplacing(e, nullptr, outputs.data(), frames);
    }
    bool running = false;
};

TEST_F(SectionRows, EverySelectedSectionChangesAndOnlyASingleOneReports) {
    layer_audio* layer = add_layer_with_sections(3, 2);
    automation_item target;
    target.target_type = automation_item::target_section_parameter;
    target.section_id = 1;
    target.parameter = 14;
    const std::size_t item = assign(layer, target, 20);
    ASSERT_TRUE(open());
    const float before = item_value(layer, item);
    const float third = volume_db(layer, 3);

    change(-224, 0.75f);
    EXPECT_FLOAT_EQ(volume_db(layer, 1), -21.0f);
    EXPECT_FLOAT_EQ(volume_db(layer, 2), -21.0f);
    EXPECT_FLOAT_EQ(volume_db(layer, 3), third) << "not selected";
    EXPECT_FLOAT_EQ(item_value(layer, item), before) << "two selected: no report";
    EXPECT_TRUE(layer->is_modified());

    section(layer, 2)->set_flag(keygroup::flag_edit_selected, false);
    change(-224, 0.5f);
    EXPECT_FLOAT_EQ(volume_db(layer, 1), -54.0f);
    EXPECT_FLOAT_EQ(item_value(layer, item), 0.5f) << "one section: reported as parameter 14";
    EXPECT_FLOAT_EQ(section(layer, 1)->volume().get_target(),
                    section(layer, 1)->volume().get_value().get_gain())
        << "the ramp heads for the new gain";
}

TEST_F(SectionRows, ValuesAreHeldToTheirRangesAndTheFilterTwinsFollowEachOther) {
    layer_audio* layer = add_layer_with_sections(1, 1);
    ASSERT_TRUE(open());
    keygroup* s = section(layer, 1);
    const struct {
        int32_t tag;
        float v;
        float (*read)(const keygroup&);
        float expected;
    } cases[] = {
        {-336, 0.5f, [](const keygroup& k) { return k.get_cutoff(); }, 1344.0f},
        {-187, 0.0625f, [](const keygroup& k) { return k.get_cutoff(); }, 1344.0f},
        {-187, 7.0f, [](const keygroup& k) { return k.get_cutoff(); }, 20000.0f},
        {-336, -3.0f, [](const keygroup& k) { return k.get_cutoff(); }, 100.0f},
        {-172, 1.0f, [](const keygroup& k) { return float(k.polyphony.get()); }, 1025.0f},
        {-172, 0.0f, [](const keygroup& k) { return float(k.polyphony.get()); }, 1.0f},
        {-172, 1.5f, [](const keygroup& k) { return float(k.polyphony.get()); }, 1025.0f},
        {-183, -0.5f, [](const keygroup& k) { return float(k.voices_per_key.get()); }, 1.0f},
        {-285, 0.5f, [](const keygroup& k) { return k.get_resonance(); }, 50.0f},
        {-63, 2.0f, [](const keygroup& k) { return k.envelope().attack_curve.get(); }, 100.0f},
        {-63, 0.25f, [](const keygroup& k) { return k.envelope().attack_curve.get(); }, -50.0f},
        {-228, 0.5f, [](const keygroup& k) { return k.output_delay.get_ms(); }, 2500.0f},
        {-228, 9.0f, [](const keygroup& k) { return k.output_delay.get_ms(); }, 5000.0f},
    };
    for (const auto& c : cases) {
        change(c.tag, c.v);
        EXPECT_FLOAT_EQ(c.read(*s), c.expected) << c.tag << " at " << c.v;
    }
    change(-336, 0.5f);
    EXPECT_FLOAT_EQ(value(-187), 0.0625f) << "the display follows the knob";
    change(-187, 0.0625f);
    EXPECT_FLOAT_EQ(value(-336), 0.5f) << "the knob follows the display";
}

TEST_F(SectionRows, ThePluginSectionKeepsItsSwitchesWhileTheOptionMenuFollows) {
    layer_audio* layer = add_plugin_layer();
    keygroup* own = section(layer, keygroup::layer_section_id);
    own->set_flag(keygroup::flag_edit_selected, true);
    ASSERT_TRUE(open());
    auto* menu = control<VST::Controls::CVSTControl>(-189);
    ASSERT_NE(menu, nullptr);
    menu->setEnabled(false);
    const uint32_t flags = own->get_flags();
    const int32_t options = own->envelope().options;
    change(-248, 1.0f);
    change(-249, 1.0f);
    change(-242, 1.0f);
    EXPECT_EQ(own->get_flags(), flags);
    EXPECT_EQ(own->envelope().options, options);
    EXPECT_TRUE(menu->isEnabled()) << "the single selected section is the plug-in section";

    // An ordinary section: the switch sets its flag and the menu follows the common flag.
    layer_audio* plain = add_layer_with_sections(2, 2);
    ASSERT_NE(plain, nullptr);
    change(-248, 1.0f);
    EXPECT_TRUE(section(plain, 1)->has_flag(keygroup::flag_own_filter));
    EXPECT_TRUE(menu->isEnabled());
    change(-248, 0.0f);
    EXPECT_FALSE(section(plain, 2)->has_flag(keygroup::flag_own_filter));
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(SectionRows, TheEffectRemovalAsksOnlyWithASelectedEffectAndPrunesItsAutomation) {
    layer_audio* layer = add_layer_with_sections(1, 1);
    keygroup* s = section(layer, 1);
    const int32_t effect = s->effects().add_module(
        std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("low cut", 0, 0, 1, 250.0f));
    automation_item target;
    target.target_type = automation_item::target_section_insert;
    target.section_id = 1;
    target.group_id = effect;
    const std::size_t before = layer->get_automation().items().size();
    assign(layer, target, 21);
    ASSERT_TRUE(open());

    change(-371, 1.0f);
    EXPECT_EQ(alert_count(), 0u) << "no selected effect: no question";
    EXPECT_EQ(s->effects().size(), 1u);

    s->effects().find_by_id(effect, [](dsp::sampler::dsp_fx_module& m) { m.set_flag(4, true); });
    change(-371, 0.0f);
    EXPECT_EQ(alert_count(), 0u) << "the release asks nothing";
    ui.queue_alert_answer(1);
    change(-371, 1.0f);
    ASSERT_EQ(alert_count(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message, "Are you sure to remove the selected Insert Effect(s)?");
    EXPECT_EQ(ui.alerts_asked()[0].title, "Holvo Oberlune");
    EXPECT_EQ(s->effects().size(), 1u) << "Cancel";

    ui.queue_alert_answer(0);
    change(-371, 1.0f);
    EXPECT_EQ(s->effects().size(), 0u);
    EXPECT_EQ(layer->get_automation().items().size(), before) << "the effect's assignment went with it";
    ASSERT_NE(editor->section_effects, nullptr);
    EXPECT_EQ(editor->section_effects->get_modules(), &s->effects());
}

// The back-end that, while a question is open, has a block rendered on another thread and
// notes whether the controller was busy: no lock may be held across the question.
class rendering_back_end : public platform::ui::scripted_back_end {
public:
    std::function<void()> during;
    int show_alert(const platform::ui::alert& question) override {
        if (during) during();
        return scripted_back_end::show_alert(question);
    }
};

TEST_F(SectionRows, TheModifierRemovalAsksWithNoLockHeldAndOnOkRemovesTheSelectedOnes) {
    layer_audio* layer = add_layer_with_sections(1, 1);
    keygroup* s = section(layer, 1);
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    const int32_t module_id = layer->next_id();
    lfo->set_module_id(module_id);
    layer->get_modules().add(std::move(lfo));
    for (bool selected : {true, false}) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(layer->next_id());
        m->set_source_kind(dsp::sampler::source_lfo);
        m->set_source_module_id(module_id);
        m->set_destination(1);
        m->set_flag(0x1, selected);
        s->modifiers().add(std::move(m));
    }
    layer->rebuild_modulation();
    rendering_back_end asking;
    platform::ui::scoped_back_end scope(asking);
    ASSERT_TRUE(open());
    render();

    bool busy_during = true;
    bool rendered_during = false;
    asking.during = [&] {
        busy_during = editor->is_controller_busy();
        auto block = std::async(std::launch::async, [&] { render(); });
        rendered_during = block.wait_for(testing_support::hang_limit) == std::future_status::ready;
    };
    asking.queue_alert_answer(1);
    change(-277, 1.0f);
    ASSERT_EQ(asking.alerts_asked().size(), 1u);
    EXPECT_EQ(asking.alerts_asked()[0].message, "Are you sure to remove the selected Modifier(s)?");
    EXPECT_FALSE(busy_during) << "the question comes before the controller's region";
    EXPECT_TRUE(rendered_during) << "the audio thread never waits on the question";
    EXPECT_EQ(s->modifiers().size(), 2u) << "Cancel";
    EXPECT_TRUE(events().empty());

    asking.during = nullptr;
    asking.queue_alert_answer(0);
    change(-277, 1.0f);
    EXPECT_EQ(s->modifiers().size(), 1u);
    EXPECT_EQ(events(), (std::vector<int32_t>{0x1000F}));
    render();

    // Nothing selected any more: nothing to ask about.
    change(-277, 1.0f);
    EXPECT_EQ(asking.alerts_asked().size(), 2u);
}

TEST_F(SectionRows, TheModuleEditButtonActsOnPressAndReleaseAndTheHoldButtonSetsOnlyOnOne) {
    layer_audio* layer = add_layer_with_sections(2, 1);
    ASSERT_TRUE(open());
    for (float v : {1.0f, 0.0f}) {
        events().clear();
        layer->clear_flags(layer_audio::flags_module_edit);
        section(layer, 2)->set_flag(keygroup::flag_shown, false);
        change(-423, v);
        EXPECT_EQ(layer->get_flags() & layer_audio::flags_module_edit, layer_audio::flags_module_edit) << v;
        EXPECT_TRUE(section(layer, 2)->has_flag(keygroup::flag_shown)) << v;
        EXPECT_EQ(events(), (std::vector<int32_t>{0x10000})) << v;
    }

    const struct {
        float v;
        bool on, muted;
    } holds[] = {{1.0f, true, false}, {0.999f, false, false}, {0.0f, false, false}};
    for (const auto& h : holds) {
        section(layer, 1)->set_flag(keygroup::flag_keyswitch_muted, true);
        events().clear();
        change(-343, h.v);
        EXPECT_EQ(section(layer, 1)->has_flag(keygroup::flag_keyswitch_on), h.on) << h.v;
        if (!h.on) {
            EXPECT_FALSE(section(layer, 1)->has_flag(keygroup::flag_keyswitch_muted)) << h.v;
        }
        EXPECT_EQ(events(), (std::vector<int32_t>{0x1001E}));
    }
}

TEST_F(SectionRows, TheSectionDelayNeverRemakesTheRingTheBlockReads) {
    layer_audio* layer = add_layer_with_sections(2, 1);
    ASSERT_TRUE(open());
    render();
    EXPECT_EQ(section(layer, 2)->output_delay_line().get_reserved_frames(), 0u) << "no delay: no ring";
    // A section whose delay an assignment moves (in the block) has its ring beforehand.
    automation_item target;
    target.target_type = automation_item::target_section_parameter;
    target.section_id = 2;
    target.parameter = 20;
    assign(layer, target, 22);
    EXPECT_GE(section(layer, 2)->output_delay_line().get_reserved_frames(), uint64_t(5000 * 44100 / 1000));

    change(-228, 0.2f);
    audio::delay_line& line = section(layer, 1)->output_delay_line();
    const uint64_t ring = line.get_reserved_frames();
    EXPECT_GE(ring, uint64_t(5000 * 44100 / 1000)) << "made for the longest delay";
    for (float v : {0.6f, 0.01f, 1.0f, 0.3f}) {
        change(-228, v);
        render();
        EXPECT_EQ(line.get_reserved_frames(), ring) << v;
        EXPECT_EQ(line.get_delay(), section(layer, 1)->output_delay.get_frames()) << v;
    }
}

} // namespace section_rows_tests
