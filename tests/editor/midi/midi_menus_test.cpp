// The MIDI editors' small menus: the speed menus' items slow to fast with the engine's speed
// codes, what each subclass reads and writes (a region, the step sequencer, the arpeggiator,
// the browser's preview), the play-mode menu, and the automation-bound speed and
// input-quantize menus' items and the values they write and read.
#include "editor/midi/midi_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/automated_menus.h"
#include "controls/fake_automation.h"
#include "editor/int_menu_rows.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/midi_region.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace {

using editor_test::int_item_row;
using platform::option_menu::find_item_by_int;
using VST::quendel::midi_speed_menu;
using VST::quendel::preview_midi_speed_menu;

constexpr int32_t check_flag = 4;

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

const std::vector<int_item_row> all_speeds = {
    {"1/ 4 x speed", "1 / 4 x", 0, 3}, {"1/ 2 x speed", "1 / 2 x", 0, 1}, {"1 x speed", "1 x", 0, 0},
    {"2 x speed", "2 x", 0, 2},        {"4 x speed", "4 x", 0, 4},
};

// The values of the checked items.
std::vector<int> checked(platform::option_menu::menu_ex<int>& menu) {
    std::vector<int> out;
    for (const int_item_row& r : editor_test::int_item_rows(menu))
        if (r.flags & check_flag) out.push_back(r.value);
    return out;
}

std::unique_ptr<dsp::sampler::arpeggiator_dsp_module> an_arpeggiator() {
    return std::make_unique<dsp::sampler::arpeggiator_dsp_module>("ARP", 7, 0, nullptr, -1, 0, 0, 0.0f, 0, 1, 0,
                                                                  midi::midi_region(960), "", 0);
}

void choose(platform::option_menu::menu_ex<int>& menu, int value) {
    menu.item_selected(nullptr, find_item_by_int(menu, value));
}

TEST(MidiSpeedMenu, ItemsOfEachKindSlowToFast) {
    sampler_engine engine{one_output(), 44100.0f, {}};
    auto arp = an_arpeggiator();
    auto seq = dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ", nullptr);
    int owner = 0;
    const std::vector<int_item_row> plain(all_speeds.begin() + 1, all_speeds.end() - 1);
    struct row {
        const char* name;
        std::unique_ptr<midi_speed_menu> menu;
        bool extended;
    };
    row rows[] = {
        {"region", std::make_unique<VST::quendel::midi_edit_midi_speed_menu>(&owner), false},
        {"step sequencer", std::make_unique<VST::quendel::step_seq_midi_speed_menu>(&owner, seq.get()), false},
        {"arpeggiator", std::make_unique<VST::quendel::arpeggiator_midi_speed_menu>(&owner, arp.get()), true},
        {"preview", std::make_unique<preview_midi_speed_menu>(&owner, &engine), false},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.menu->extended, r.extended);
        EXPECT_EQ(editor_test::int_item_rows(*r.menu), r.extended ? all_speeds : plain);
        EXPECT_EQ(r.menu->get_owner(), &owner);
    }
}

TEST(MidiSpeedMenu, ARegionsSpeedOutsideTheMenuShowsNothingAndAChoiceReplacesIt) {
    midi::midi_region region;
    VST::quendel::midi_edit_midi_speed_menu menu(nullptr);
    VST::quendel::midi_mode_menu mode(nullptr, nullptr);
    // Unbound: no text, nothing checked, a choice ignored.
    for (platform::option_menu::menu_ex<int>* m : {static_cast<platform::option_menu::menu_ex<int>*>(&menu),
                                                   static_cast<platform::option_menu::menu_ex<int>*>(&mode)}) {
        m->prepare(nullptr, {});
        EXPECT_EQ(m->get_text(), "");
        EXPECT_TRUE(checked(*m).empty());
        choose(*m, 1);
        EXPECT_EQ(m->get_text(), "");
    }
    menu.region = &region;
    mode.region = &region;
    struct row {
        int32_t speed;
        const char* text;
        std::vector<int> checks;
    };
    const row rows[] = {{0, "1 x", {0}}, {1, "1 / 2 x", {1}}, {2, "2 x", {2}}, {3, "", {}}, {4, "", {}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.speed);
        region.speed = r.speed;
        menu.prepare(nullptr, {});
        EXPECT_EQ(menu.get_text(), r.text);
        EXPECT_EQ(checked(menu), r.checks);
        choose(menu, 2);
        EXPECT_EQ(region.speed, 2);
    }
    EXPECT_EQ(region.change_counter, 0);

    EXPECT_EQ(editor_test::int_item_rows(mode),
              (std::vector<int_item_row>{{"sequence", "seq.", 0, 0}, {"loop", "loop", 0, 1}}));
    EXPECT_EQ(mode.get_text(), "loop");
    choose(mode, 0);
    EXPECT_EQ(region.play_mode, 0);
    EXPECT_EQ(mode.get_text(), "seq.");
}

TEST(MidiSpeedMenu, ModuleMenusStoreTheCodeAndMarkTheModuleChanged) {
    auto arp = an_arpeggiator();
    auto seq = dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ", nullptr);
    VST::quendel::arpeggiator_midi_speed_menu arp_menu(nullptr, arp.get());
    VST::quendel::step_seq_midi_speed_menu seq_menu(nullptr, seq.get());
    arp->set_changed(false);
    seq->set_changed(false);
    // "1 / 4 x", the first item, stores 3.
    arp_menu.item_selected(nullptr, arp_menu.items().first());
    EXPECT_EQ(arp->get_speed(), 3);
    EXPECT_TRUE(arp->is_changed());
    EXPECT_EQ(arp_menu.get_text(), "1 / 4 x");
    choose(seq_menu, 1);
    EXPECT_EQ(seq->get_speed(), 1);
    EXPECT_TRUE(seq->is_changed());
    seq_menu.prepare(nullptr, {});
    EXPECT_EQ(checked(seq_menu), std::vector<int>{1});
}

TEST(PreviewMidiSpeedMenu, ReadsAndWritesTheProjectsPreviewSpeed) {
    sampler_engine engine{one_output(), 44100.0f, {}};
    preview_midi_speed_menu menu(nullptr, &engine);
    EXPECT_EQ(engine.get_project().get_midi_preview_speed(), 0);  // as written, at first
    EXPECT_EQ(menu.get_text(), "1 x");
    for (const int32_t speed : {1, 2, 0}) {
        choose(menu, speed);
        EXPECT_EQ(engine.get_project().get_midi_preview_speed(), speed);
        EXPECT_EQ(menu.get_value(), speed);
    }
    engine.get_project().set_midi_preview_speed(2);
    EXPECT_EQ(menu.get_text(), "2 x");

    // A project installed later is the one read and written; it starts as written.
    engine.assign_project(std::make_unique<project>(project::values{}, one_output(), dsp::sampler::multi_host_objects{}));
    EXPECT_EQ(menu.get_value(), 0);
    choose(menu, 1);
    EXPECT_EQ(engine.get_project().get_midi_preview_speed(), 1);
}

TEST(PreviewMidiSpeedMenu, WithoutAnEngineReadsNoSpeedAndIgnoresWrites) {
    preview_midi_speed_menu menu(nullptr, nullptr);
    EXPECT_EQ(menu.get_value(), -1);
    EXPECT_EQ(menu.get_text(), "");
    menu.set_value(2);
    EXPECT_EQ(menu.get_value(), -1);
}

// ---- the automation-bound menus --------------------------------------------------------------

TEST(MidiAutomatedMenus, ChoicesWriteValueOverRangeAndReadsRoundToTheNearestItem) {
    using automation_test::fake_automation;
    fake_automation fake;
    const VST::quendel::automation_item target = automation_test::target_of(3);
    VST::quendel::midi_speed_menu_ex plain_speed(&fake, nullptr, target, 2, false);
    VST::quendel::midi_speed_menu_ex speed(&fake, nullptr, target, 2);
    VST::quendel::input_quantize_menu quantize(&fake, nullptr, target, 0);
    VST::quendel::arranger_input_quantize_menu arranger(&fake, nullptr, target, 0);
    EXPECT_EQ(editor_test::int_item_rows(plain_speed),
              (std::vector<int_item_row>{{"1/ 2 x speed", "1 / 2 x", 0, 1}, {"1 x speed", "1 x", 0, 2},
                                         {"2 x speed", "2 x", 0, 3}}));
    EXPECT_EQ(editor_test::int_item_rows(speed).size(), 5u);
    EXPECT_EQ(editor_test::int_item_rows(quantize),
              (std::vector<int_item_row>{{"off", "off", 0, 0}, {"--", "--", 2, -2}, {"next beat", "beat", 0, 1},
                                         {"next count", "count", 0, 2}, {"next bar", "bar", 0, 3},
                                         {"previous bar", "prev. bar", 0, 4}}));
    EXPECT_EQ(editor_test::int_item_rows(arranger),
              (std::vector<int_item_row>{{"off", "off", 0, 0}, {"--", "--", 2, -2}, {"live mode 1", "live 1", 0, 1},
                                         {"live mode 2", "live 2", 0, 2}, {"--", "--", 2, -2},
                                         {"next beat", "beat", 0, 3}, {"next count", "count", 0, 4},
                                         {"next bar", "bar", 0, 5}, {"previous bar", "prev. bar", 0, 6}}));

    struct write_row {
        const char* name;
        VST::quendel::automated_control_menu* menu;
        int value;
        float written;
    };
    const write_row writes[] = {
        {"previous bar", &quantize, 4, 1.0f},      {"next beat", &quantize, 1, 0.25f},
        {"live mode 2", &arranger, 2, 2.0f / 6.0f}, {"next bar (arranger)", &arranger, 5, 5.0f / 6.0f},
        {"1/ 2 x", &plain_speed, 1, 0.25f},         {"4 x", &speed, 4, 1.0f},
    };
    for (const write_row& r : writes) {
        SCOPED_TRACE(r.name);
        fake.writes.clear();
        choose(*r.menu, r.value);
        ASSERT_EQ(fake.writes.size(), 1u);
        EXPECT_FLOAT_EQ(fake.writes[0].second, r.written);
    }

    // Reading: the nearest step, halves up; 0 and 1 on the plain speed menu hold no item, so the
    // menu keeps what it showed.
    struct read_row {
        const char* name;
        VST::quendel::automated_control_menu* menu;
        double target;
        const char* text;
    };
    const read_row reads[] = {
        {"plain speed at 0.5", &plain_speed, 0.5, "1 x"}, {"plain speed at 0", &plain_speed, 0.0, "1 x"},
        {"plain speed at 1", &plain_speed, 1.0, "1 x"},   {"speed at 0", &speed, 0.0, "1 / 4 x"},
        {"quantize at 0.125", &quantize, 0.125, "beat"}, {"arranger at 0.1", &arranger, 0.1, "live 1"},
    };
    for (const read_row& r : reads) {
        SCOPED_TRACE(r.name);
        fake.reading = {1, float(r.target)};
        r.menu->last_value = -1.0;
        r.menu->update();
        EXPECT_EQ(r.menu->get_text(), r.text);
    }
}

} // namespace
