// The step modulator's and the step sequencer's views in the rack on real modules: each
// control's value into the module's field, what shows when (tempo sync, folding), the readouts
// while the user draws, the changed flag of the sequencer, and a preset's message.
#include <gtest/gtest.h>

#include <string>

#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/midi/midi_menus.h"
#include "editor/modulation/module_menus.h"
#include "editor/modulation/step_displays.h"
#include "editor/modulation/step_seq2_module_edit_view.h"
#include "editor/modulation/step_seq_module_edit_view.h"
#include "module_rack_fixture.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace step_module_views_tests {

using namespace module_rack_test;
using mod_view = VST::quendel::step_seq_module_edit_view;
using seq_view = VST::quendel::step_seq2_module_edit_view;
using dsp::sampler::step_sequenzer_midi_module;
using dsp::sampler::step_sequenzer_modifier_module;

struct mod_rack : rack_fixture {
    explicit mod_rack(bool open = true) {
        auto m = step_sequenzer_modifier_module::create_for_rack("STEP 1", false, nullptr);
        m->set_flag(module_open, open);
        id = add(std::move(m));
        show();
        settle();
    }
    mod_view& v() { return *view_as<mod_view>(0); }
    step_sequenzer_modifier_module& m() { return static_cast<step_sequenzer_modifier_module&>(*module(id)); }
    int32_t id = 0;
};

struct seq_rack : rack_fixture {
    seq_rack() {
        id = add(step_sequenzer_midi_module::create_for_rack("SEQ 1", nullptr), false);
        // A MIDI module: the rack shows the layer's modules without a filter.
        rack->set_modules(nullptr, &layer->get_modules());
        settle();
        m().set_changed(false);
    }
    seq_view& v() { return *view_as<seq_view>(0); }
    step_sequenzer_midi_module& m() { return static_cast<step_sequenzer_midi_module&>(*module(id)); }
    int32_t id = 0;
};

TEST(StepModulatorView, StandsInTheRackWithItsHeights) {
    mod_rack f;
    ASSERT_NE(f.view_as<mod_view>(0), nullptr);
    EXPECT_EQ(f.v().get_height(), 156);
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    EXPECT_EQ(f.v().get_height(), 18);
    EXPECT_FALSE(f.v().get_display()->isVisible());
}

TEST(StepModulatorView, TempoSyncShowsTheNoteValueAndTheSongSwitchInTheRatesPlace) {
    mod_rack f;
    EXPECT_EQ(f.v().get_speed()->getViewSize(), f.v().get_sync_note()->getViewSize());
    struct row {
        const char* name;
        float sync;
        bool open;
        bool speed, note, song;
    };
    const row rows[] = {
        {"free", 0.0f, true, true, false, false},   {"synced", 1.0f, true, false, true, true},
        {"free again", 0.0f, true, true, false, false}, {"synced, folded", 1.0f, false, false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_by_user(f.v(), module_edit_view::tag_fold, r.open ? 1.0f : 0.0f);
        set_by_user(f.v(), mod_view::tag_sync, r.sync);
        EXPECT_EQ(f.m().is_tempo_synced(), r.sync == 1.0f);
        EXPECT_EQ(f.v().get_speed()->isVisible(), r.speed);
        EXPECT_EQ(f.v().get_sync_note()->isVisible(), r.note);
        EXPECT_EQ(f.v().control_of(mod_view::tag_song_position)->isVisible(), r.song);
    }
}

TEST(StepModulatorView, ControlValuesIntoTheModule) {
    mod_rack f;
    struct row {
        int32_t tag;
        float value;
        double expected;
        double (*read)(step_sequenzer_modifier_module&);
    };
    const auto count = [](step_sequenzer_modifier_module& m) { return double(m.get_step_count()); };
    const auto rate = [](step_sequenzer_modifier_module& m) { return double(m.get_rate()); };
    const auto swing = [](step_sequenzer_modifier_module& m) { return double(m.get_swing()); };
    const auto smoothing = [](step_sequenzer_modifier_module& m) { return double(m.get_smoothing().get_ms()); };
    const row rows[] = {
        {mod_view::tag_step_count, 0.0f, 1, count},    {mod_view::tag_step_count, 1.0f, 128, count},
        {mod_view::tag_step_count, mod_view::step_count_default, 16, count},
        {mod_view::tag_speed, 0.005f, 1.0, rate},      {mod_view::tag_speed, 1.0f, 200.0, rate},
        {mod_view::tag_swing, 0.5f, 50.0, swing},      {mod_view::tag_smoothing, 1.0f, 1000.0, smoothing},
        {mod_view::tag_smoothing, 0.0f, 3.0, smoothing},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        set_by_user(f.v(), r.tag, r.value);
        EXPECT_NEAR(r.read(f.m()), r.expected, 1e-4);
    }
    // Bipolar: the readout's range and the display's look, not the steps.
    f.m().set_step(0, 0.25f);
    set_by_user(f.v(), mod_view::tag_bipolar, 1.0f);
    EXPECT_TRUE(f.m().has_step_flag(dsp::sampler::step_bipolar));
    EXPECT_TRUE(f.v().get_display()->is_bipolar());
    EXPECT_EQ(f.m().get_step(0), 0.25f);
    f.v().get_step_value()->setValue(0.5f);
    EXPECT_EQ(shown_text(*f.v().get_step_value()), "0 %");
    set_by_user(f.v(), mod_view::tag_bipolar, 0.0f);
    EXPECT_EQ(shown_text(*f.v().get_step_value()), "50 %");
}

TEST(StepModulatorView, ReadoutsShowTheStepWhilePaintingAndBlankAtTheRelease) {
    mod_rack f;
    EXPECT_EQ(f.v().get_step_value()->getValue(), -2.0f);
    EXPECT_EQ(f.v().get_step_number()->getValue(), -2.0f);
    // Step 3 of 16 (0-based 2) at the value 0.5, in the rack's coordinates.
    const CRect d = f.v().get_display()->getViewSize();
    const CPoint at = rack_fixture::at(d.left + 50, f.v().getViewSize().top + d.top + 50);
    f.driver.advance_ms(600);
    f.driver.mouse_down(at.x, at.y);
    EXPECT_FLOAT_EQ(f.m().get_step(2), 0.5f);
    EXPECT_EQ(shown_text(*f.v().get_step_number()), "# 3");
    EXPECT_EQ(shown_text(*f.v().get_step_value()), "50 %");
    f.driver.mouse_up(at.x, at.y);
    EXPECT_EQ(f.v().get_step_value()->getValue(), -2.0f);
    EXPECT_EQ(f.v().get_step_number()->getValue(), -2.0f);
}

TEST(StepModulatorView, APresetsMessageUpdatesEveryControl) {
    mod_rack f;
    f.m().set_parameter(2, 1.0f);   // 128 steps
    f.m().set_parameter(10, 1.0f);  // tempo sync
    f.m().set_parameter(8, 1.0f);   // 100 % swing
    f.v().message(0x1003D, nullptr);
    EXPECT_FLOAT_EQ(f.v().get_step_count()->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.v().get_swing()->getValue(), 1.0f);
    EXPECT_EQ(f.v().control_of(mod_view::tag_sync)->getValue(), 1.0f);
    EXPECT_TRUE(f.v().get_sync_note()->isVisible());
    EXPECT_FALSE(f.v().get_speed()->isVisible());
}

// ---- the step sequencer's --------------------------------------------------------------------------

TEST(StepSequencerView, ControlsIntoTheModuleAndTheChangedFlag) {
    seq_rack f;
    ASSERT_NE(f.view_as<seq_view>(0), nullptr);
    EXPECT_EQ(f.v().get_height(), 119);
    EXPECT_EQ(f.m().get_step_count(), 16);
    EXPECT_EQ(f.m().get_group_size(), 4);
    struct row {
        int32_t tag;
        float value;
        int32_t count, grid;
    };
    const row rows[] = {
        {seq_view::tag_step_count, 0.0f, 1, 4},  {seq_view::tag_step_count, 1.0f, 64, 4},
        {seq_view::tag_step_count, seq_view::step_count_default, 16, 4},
        {seq_view::tag_grid, 0.0f, 16, 1},       {seq_view::tag_grid, 1.0f, 16, 16},
        {seq_view::tag_grid, seq_view::grid_default, 16, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        f.m().set_changed(false);
        set_by_user(f.v(), r.tag, r.value);
        EXPECT_EQ(f.m().get_step_count(), r.count);
        EXPECT_EQ(f.m().get_group_size(), r.grid);
        EXPECT_TRUE(f.m().is_changed());
    }
    // The four switches raise the flag; bypass and fold do not.
    struct flag_row {
        int32_t tag;
        int32_t flag;
        bool changes;
    };
    const flag_row flags[] = {
        {seq_view::tag_start_on_beat, step_sequenzer_midi_module::start_on_beat, true},
        {seq_view::tag_live, step_sequenzer_midi_module::live, true},
        {seq_view::tag_midi_out, step_sequenzer_midi_module::midi_out, true},
        {seq_view::tag_single_notes, step_sequenzer_midi_module::one_step_notes, true},
        {module_edit_view::tag_bypass, 0, false},
        {module_edit_view::tag_fold, 0, false},
    };
    for (const flag_row& r : flags) {
        SCOPED_TRACE(r.tag);
        f.m().set_changed(false);
        set_by_user(f.v(), r.tag, 1.0f);
        if (r.flag) {
            EXPECT_TRUE(f.m().has_sequencer_flag(r.flag));
        }
        EXPECT_EQ(f.m().is_changed(), r.changes);
    }
    // The speed and loop menus raise it too.
    auto* speeds = dynamic_cast<VST::quendel::step_seq_midi_speed_menu*>(f.v().get_speed_menu()->get_menu());
    ASSERT_NE(speeds, nullptr);
    f.m().set_changed(false);
    speeds->item_selected(nullptr, platform::option_menu::find_item_by_int(*speeds, 2));
    EXPECT_EQ(f.m().get_speed(), 2);
    EXPECT_TRUE(f.m().is_changed());
    auto* loops = dynamic_cast<VST::quendel::step_seq_loop_menu*>(f.v().get_loop_menu()->get_menu());
    ASSERT_NE(loops, nullptr);
    f.m().set_changed(false);
    loops->item_selected(nullptr, platform::option_menu::find_item_by_int(*loops, 2));
    EXPECT_EQ(f.m().get_loop_mode(), 2);
    EXPECT_TRUE(f.m().is_changed());
}

TEST(StepSequencerView, VelocityReadoutAndFolding) {
    seq_rack f;
    double half = 0.5;
    f.v().message(seq_view::message_base + 1, &half);
    EXPECT_EQ(shown_text(*f.v().get_velocity()), "64 vel");
    f.v().message(seq_view::message_base + 2, nullptr);
    EXPECT_EQ(f.v().get_velocity()->getValue(), -2.0f);
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    EXPECT_EQ(f.v().get_height(), 18);
    for (int32_t tag : {0, 1, 2, 28, 35, 36}) EXPECT_TRUE(f.v().control_of(tag)->isVisible()) << tag;
    for (int32_t tag : {6, 12, 14, 26, 27, 30, 31, 32, 33, 34}) EXPECT_FALSE(f.v().control_of(tag)->isVisible()) << tag;
    EXPECT_FALSE(f.v().get_display()->isVisible());
}

} // namespace step_module_views_tests
