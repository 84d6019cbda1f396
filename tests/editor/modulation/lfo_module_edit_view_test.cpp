// The LFO's view: the wave menu and what it shows, tempo sync swapping the frequency for the
// note value in one place, the displays' steps into the module, and the retrigger switch.
#include "editor/modulation/lfo_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/automation_controls.h"
#include "controls/automated_menus.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "editor/int_menu_rows.h"
#include "editor/modulation/module_menus.h"
#include "module_rack_fixture.h"

namespace lfo_module_edit_view_tests {

using namespace module_rack_test;
using VST::quendel::lfo_module_edit_view;
using view = lfo_module_edit_view;

struct lfo_rack : rack_fixture {
    lfo_rack(bool open = true) {
        id = add(lfo("LFO 1", open));
        show();
        settle();
    }
    lfo_module_edit_view& v() { return *view_as<lfo_module_edit_view>(0); }
    dsp::sampler::lfo_dsp_module& m() { return static_cast<dsp::sampler::lfo_dsp_module&>(*module(id)); }
    VST::quendel::lfo_type_option_menu& waves() {
        return *dynamic_cast<VST::quendel::lfo_type_option_menu*>(v().get_wave_menu()->get_menu());
    }
    // A wave chosen in the menu, which the control then reports to the view.
    void choose_wave(int wave) {
        waves().item_selected(nullptr, platform::option_menu::find_item_by_int(waves(), wave));
        v().valueChanged(nullptr, v().get_wave_menu());
    }
    int32_t id = 0;
};

TEST(LfoModuleEditView, TempoSyncShowsTheNoteValueInTheFrequencysPlace) {
    lfo_rack f;
    EXPECT_EQ(f.v().get_frequency()->getViewSize(), f.v().get_note_value()->getViewSize());
    struct row {
        const char* name;
        float sync;
        bool open;
        bool frequency, note_value;
    };
    const row rows[] = {
        {"free", 0.0f, true, true, false},     {"synced", 1.0f, true, false, true},
        {"free again", 0.0f, true, true, false}, {"synced, folded", 1.0f, false, false, false},
        {"free, folded", 0.0f, false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_by_user(f.v(), module_edit_view::tag_fold, r.open ? 1.0f : 0.0f);
        set_by_user(f.v(), view::tag_sync, r.sync);
        EXPECT_EQ(f.m().is_tempo_synced(), r.sync == 1.0f);
        EXPECT_EQ(f.v().get_frequency()->isVisible(), r.frequency);
        EXPECT_EQ(f.v().get_note_value()->isVisible(), r.note_value);
        // The header's controls stay.
        EXPECT_TRUE(f.v().get_sync()->isVisible());
        EXPECT_TRUE(f.v().get_wave_menu()->isVisible());
        EXPECT_TRUE(f.v().get_retrigger()->isVisible());
    }
}

TEST(LfoModuleEditView, OnlyTheSquareShowsThePulseWidth) {
    lfo_rack f;
    for (const int wave : {1, 2, 3, 4, 5, 3}) {
        SCOPED_TRACE(wave);
        f.choose_wave(wave);
        EXPECT_EQ(f.m().get_waveform(), wave);
        EXPECT_EQ(f.v().get_pulse_width()->isVisible(), wave == 3);
        f.driver.idle();
        EXPECT_EQ(f.v().get_wave_menu()->text, f.waves().get_text());
    }
    EXPECT_EQ(f.waves().get_text(), "square");
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    EXPECT_FALSE(f.v().get_pulse_width()->isVisible());
    EXPECT_FALSE(f.v().get_time()->isVisible());
}

TEST(LfoModuleEditView, TheDisplaysStepTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float field;
    };
    const row rows[] = {
        {"frequency at 0.5", view::tag_frequency, 0.5f, 100.0f},
        {"frequency at 0.023", view::tag_frequency, 0.023f, 4.6f},
        {"frequency at 1", view::tag_frequency, 1.0f, 200.0f},
        {"pulse width at 0", view::tag_pulse_width, 0.0f, 5.0f},
        {"pulse width at 1", view::tag_pulse_width, 1.0f, 95.0f},
        {"pulse width at 0.5", view::tag_pulse_width, 0.5f, 50.0f},
        {"pulse width below 0", view::tag_pulse_width, -3.0f, 5.0f},
        {"time at 0.5", view::tag_time, 0.5f, 49500.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        lfo_rack f;
        set_by_user(f.v(), r.tag, r.value);
        const float field = r.tag == view::tag_frequency   ? f.m().get_frequency()
                            : r.tag == view::tag_pulse_width ? f.m().get_width()
                                                             : f.m().get_delay().get_ms();
        EXPECT_NEAR(field, r.field, 1e-4f);
    }
}

TEST(LfoModuleEditView, TheModuleIsReadIntoItsControls) {
    lfo_rack f;
    f.m().set_parameter(4, 0.25f);  // 50 Hz
    f.m().set_parameter(2, 1.0f);   // 95 %
    f.m().set_parameter(1, 0.5f);   // 49.5 s
    f.m().set_parameter(0, 1.0f);   // synced
    f.m().set_parameter(5, 0.0f);   // no retrigger
    f.driver.idle();
    EXPECT_FLOAT_EQ(f.v().get_frequency()->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(f.v().get_pulse_width()->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.v().get_time()->getValue(), 0.5f);
    EXPECT_EQ(f.v().get_sync()->getValue(), 1.0f);
    EXPECT_EQ(f.v().get_retrigger()->getValue(), 0.0f);
    // Synced elsewhere (automation of parameter 0): the note value shows at the same pass.
    EXPECT_TRUE(f.v().get_note_value()->isVisible());
    EXPECT_FALSE(f.v().get_frequency()->isVisible());
    EXPECT_EQ(shown_text(*f.v().get_frequency()), "50.00 Hz");
}

TEST(LfoModuleEditView, TheRetriggerSwitchIsTheRestartFlag) {
    lfo_rack f;
    set_by_user(f.v(), view::tag_retrigger, 0.0f);
    EXPECT_FALSE(f.m().has_flag(dsp::sampler::module_restart_per_note));
    set_by_user(f.v(), view::tag_retrigger, 1.0f);
    EXPECT_TRUE(f.m().has_flag(dsp::sampler::module_restart_per_note));
    EXPECT_EQ(f.v().get_retrigger()->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.v().get_frequency()->getDefaultValue(), 0.023f);
}

// The note-value menu writes parameter 7 itself (through the automation); the view writes nothing.
TEST(LfoModuleEditView, TheNoteValueMenuWritesItsParameter) {
    lfo_rack f;
    VST::quendel::automation_vst_option_menu& notes = *f.v().get_note_value();
    EXPECT_EQ(notes.target.parameter, 7);
    EXPECT_EQ(notes.target.group_id, f.id);
    auto* menu = dynamic_cast<VST::quendel::time_sync_menu*>(notes.get_menu());
    ASSERT_NE(menu, nullptr);
    // No "off": 39 note values and the separator below "1".
    const std::vector<editor_test::int_item_row> rows = editor_test::int_item_rows(*menu);
    EXPECT_EQ(rows.front().label, "32");
    const int32_t tempo_before = f.m().get_tempo_index();
    menu->item_selected(nullptr, platform::option_menu::find_item_by_int(*menu, 20));
    f.v().valueChanged(nullptr, &notes);
    ASSERT_FALSE(f.automation.writes.empty());
    EXPECT_EQ(f.automation.writes.back().first.parameter, 7);
    EXPECT_EQ(f.m().get_tempo_index(), tempo_before);
}

TEST(LfoModuleEditView, TheWaveMenusItems) {
    lfo_rack f;
    using editor_test::int_item_row;
    EXPECT_EQ(editor_test::int_item_rows(f.waves()),
              (std::vector<int_item_row>{{"sine", "sine", 0, 1},
                                         {"triangle", "triangle", 0, 2},
                                         {"square", "square", 0, 3},
                                         {"saw", "saw", 0, 4},
                                         {"random", "random", 0, 5}}));
    EXPECT_EQ(f.waves().get_text(), "sine");
    f.m().set_waveform(9);
    EXPECT_EQ(f.waves().get_text(), "");
    f.waves().prepare(nullptr, {});
    for (const int_item_row& r : editor_test::int_item_rows(f.waves())) EXPECT_EQ(r.flags, 0) << r.label;
    f.m().set_waveform(4);
    f.waves().prepare(nullptr, {});
    EXPECT_EQ(editor_test::int_item_rows(f.waves())[3].flags, platform::option_menu::checked);
}

} // namespace lfo_module_edit_view_tests
