// The automation context menu on the fake engine: the tree it builds for a table of states,
// the commands its items send through a pop-up answered by the responder, and the pools its
// rebuilds leave as they found them.
#include "controls/automation_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation_tree_dump.h"
#include "base/memory/quick_allocator.h"
#include "fake_automation.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using automation_test::dump;
using automation_test::fake_automation;
using automation_test::joined;
using automation_test::line_at;
using VST::quendel::automation_item;
using VST::quendel::automation_options_ex;

automation_item layer_target(int32_t type = automation_item::target_layer_value, int32_t parameter = 3) {
    return automation_test::target_of(parameter, type);
}

struct check {
    std::vector<std::string> path;
    std::string line; // "(missing)" for an item that must not exist
};

struct state_row {
    const char* name;
    automation_item target;
    std::function<void(fake_automation&)> setup;
    bool custom_learn;
    bool extended;
    std::vector<check> checks;
    const char* top = nullptr; // the top level, when given
};

TEST(AutomationOptions, TreeForEachAutomationState) {
    const automation_item knob = layer_target();
    const automation_item button = layer_target(automation_item::target_custom_control, 8);
    const automation_item third_knob = layer_target(automation_item::target_custom_control, 2);
    const auto midi7 = [knob](fake_automation& f) { f.assign(1, 7, knob); };
    const auto curve = [knob](float c) {
        return [knob, c](fake_automation& f) { f.assign(1, 7, knob).curve = c; };
    };
    const auto range = [knob](float lo, float hi) {
        return [knob, lo, hi](fake_automation& f) {
            automation_item& a = f.assign(1, 7, knob);
            a.minimum = lo;
            a.maximum = hi;
        };
    };
    const auto named = [third_knob](const char* name) {
        return [third_knob, name](fake_automation& f) {
            f.controls[2].name = name;
            f.assign(2, 2, third_knob);
        };
    };
    const std::vector<std::string> knobs_1_16 = {"custom ctrl #", "knob #  1 - 16 *"};
    const state_row rows[] = {
        {"no assignment", knob, [](fake_automation&) {}, true, false,
         {{{"range"}, "(missing)"}, {{"curve"}, "(missing)"}},
         "off 0x50000 C\n-- -1 -\nmidi learn 0x30000\nhost learn 0xD0000\ncustom learn 0xE0000\n-- -1 -\n"
         "midi ctrl # -1 S\nhost ctrl # -1 S\ncustom ctrl # -1 S\n"},
        {"MIDI controller 7 alone", knob, midi7, true, false,
         {{{"midi ctrl # ( 7 )", "off"}, "off 0x240000"},
          {{"midi ctrl # ( 7 )", " 0 -  9 *"}, " 0 -  9 * -1 S C"},
          {{"midi ctrl # ( 7 )", " 0 -  9 *", "7 *"}, "7 * 0x10007 C"},
          {{"midi ctrl # ( 7 )", " 0 -  9 *", "6"}, "6 0x10006"},
          {{"midi ctrl # ( 7 )", "120 - 127"}, "120 - 127 -1 S"},
          {{"host ctrl #", " 0 -  9", "7"}, "7 0x7"},
          {{"range", "recall automation minimum value"}, "recall automation minimum value 0xA0000 D"},
          {{"range", "reset automation range"}, "reset automation range 0xC0000 D"},
          {{"curve", " linear"}, " linear 0x210000 C"},
          {{"curve", "asymetric"}, "asymetric 0x260000 C"}},
         "off 0x50000\n-- -1 -\nbypass 0x60000\n-- -1 -\ninvert 0x70000\n-- -1 -\nmidi learn 0x30000\n"
         "host learn 0xD0000\ncustom learn 0xE0000\n-- -1 -\nmidi ctrl # ( 7 ) -1 S C\nhost ctrl # -1 S\n"
         "custom ctrl # -1 S\n-- -1 -\nrange -1 S\n-- -1 -\ncurve -1 S\n"},
        {"the first midi submenu lines", knob, midi7, true, false,
         {{{"midi ctrl # ( 7 )"}, "midi ctrl # ( 7 ) -1 S C"}}},
        {"bypassed and inverted", knob,
         [knob](fake_automation& f) { f.assign(0, 12, knob).flags = automation_item::flag_bypass | automation_item::flag_invert; },
         false, false,
         {{{"bypass"}, "bypass 0x60000 C"}, {{"invert"}, "invert 0x70000 C"}, {{"host ctrl # ( 12 )"}, "host ctrl # ( 12 ) -1 S C"},
          {{"host ctrl # ( 12 )", "10 - 19 *", "12 *"}, "12 * 0xC C"}, {{"custom learn"}, "(missing)"},
          {{"custom ctrl #"}, "(missing)"}}},
        {"curve 1.5", knob, curve(1.5f), true, false,
         {{{"curve ( custom 2.50x )", " custom 2.50x"}, " custom 2.50x 0x21001B C D"},
          {{"curve ( custom 2.50x )", " linear"}, " linear 0x210000"}}},
        {"curve -2", knob, curve(-2.0f), true, false,
         {{{"curve ( slower 3x )", " slower 3x"}, " slower 3x 0x210002 C"},
          {{"curve ( slower 3x )", " custom -3.00x"}, "(missing)"}}},
        {"curve -0.5", knob, curve(-0.5f), true, false,
         {{{"curve ( custom -1.50x )", " custom -1.50x"}, " custom -1.50x 0x21001B C D"}}},
        {"range min", knob, range(0.2f, 1.0f), true, false,
         {{{"range ( min )", "set automation minimum value"}, "set automation minimum value 0x80000 C"},
          {{"range ( min )", "recall automation minimum value"}, "recall automation minimum value 0xA0000"},
          {{"range ( min )", "recall automation maximum value"}, "recall automation maximum value 0xB0000 D"},
          {{"range ( min )", "reset automation range"}, "reset automation range 0xC0000"}}},
        {"range max", knob, range(0.0f, 0.8f), true, false,
         {{{"range ( max )", "set automation maximum value"}, "set automation maximum value 0x90000 C"},
          {{"range ( max )", "recall automation minimum value"}, "recall automation minimum value 0xA0000 D"}}},
        {"range min and max", knob, range(0.2f, 0.8f), true, false,
         {{{"range ( min / max )", "reset automation range"}, "reset automation range 0xC0000"}}},
        {"note 60 on a custom button", button,
         [button](fake_automation& f) {
             f.controls[8].note = 60;
             f.controls[8].send_note = 1;
             f.assign(1, 20, button);
         },
         true, true,
         {{{"note ( C3 )"}, "note ( C3 ) -1 S"},
          {{"note ( C3 )", "C"}, "C -2 S C"},
          {{"note ( C3 )", "C", "C 3"}, "C 3 0x10003C C"},
          {{"note ( C3 )", "C", "C-2"}, "C-2 0x100000"},
          {{"note ( C3 )", "G", "G 8"}, "G 8 0x10007F"},
          {{"note ( C3 )", "G#", "G# 8"}, "(missing)"},
          {{"note ( C3 )", " -- "}, " --  0x10FFFF"},
          {{"bypass midi note"}, "bypass midi note 0x110000"},
          {{"range"}, "(missing)"},
          {{"color", "blue"}, "blue 0xF0000 C"},
          {{"remove assignment(s)"}, "remove assignment(s) 0x200000"}}},
        {"a button without note, learning it", button,
         [](fake_automation& f) {
             f.controls[8].note_learning = true;
             f.controls[8].auto_note_off = true;
             f.controls[8].colour = 6;
         },
         true, true,
         {{{"note ( -- )", " -- "}, " --  0x10FFFF C"}, {{"note ( -- )", "learn"}, "learn 0x130000 C"},
          {{"bypass midi note"}, "bypass midi note 0x110000 C"},
          {{"auto send midi note off"}, "auto send midi note off 0x120000 C"}, {{"color", "yellow"}, "yellow 0xF0006 C"},
          {{"color", "blue"}, "blue 0xF0000"}}},
        {"a knob gets no note entries", knob, [](fake_automation&) {}, true, true,
         {{{"bypass midi note"}, "(missing)"}, {{"color"}, "color -1 S"}}},
        {"third knob named as a placeholder", third_knob, named("CUST. KNOB 3"), true, false,
         {{{"custom ctrl # ( CUST. KNOB 3 )"}, "custom ctrl # ( CUST. KNOB 3 ) -1 S C"},
          {{"custom ctrl # ( CUST. KNOB 3 )", "knob #  1 - 16 *", "3 (- -) *"}, "3 (- -) * 0x20002 C"}}},
        {"third knob named Bass", third_knob, named("Bass"), true, false,
         {{{"custom ctrl # ( Bass )", "knob #  1 - 16 *", "3 (Bass) *"}, "3 (Bass) * 0x20002 C"},
          {{"custom ctrl # ( Bass )", "button #  1 - 16", "1"}, "1 0x20008"},
          {{"custom ctrl # ( Bass )", "button # 49 - 64", "64"}, "64 0x2007F"}}},
        {"third knob without a name", third_knob, named(""), true, false,
         {{{"custom ctrl # ( knob 3 )", "knob #  1 - 16 *", "3 *"}, "3 * 0x20002 C"}}},
        {"no selected layer", button,
         [button](fake_automation& f) {
             f.layer_selected = false;
             f.controls[2].name = "Bass";
             f.controls[8].note = 60;
             f.assign(2, 2, button);
         },
         true, true,
         {{{"custom ctrl # ( knob 3 )", "knob #  1 - 16 *", "3 *"}, "3 * 0x20002 C"},
          {{"note ( -- )"}, "(missing)"}, {{"color", "blue"}, "blue 0xF0000 C"}}},
        {"pending learns", knob,
         [knob](fake_automation& f) {
             automation_item l = knob;
             l.kind = 1;
             f.learns.push_back(l);
             l.kind = 2;
             f.learns.push_back(l);
         },
         true, false,
         {{{"midi learn"}, "midi learn 0x30000 C"}, {{"host learn"}, "host learn 0xD0000"},
          {{"custom learn"}, "custom learn 0xE0000 C"}, {{"off"}, "off 0x50000 C"}}},
        {"source numbers from a chunk outside 0..127", button,
         [button](fake_automation& f) {
             f.assign(1, 300, button);
             f.assign(2, -4, button);
         },
         true, true,
         {{{"midi ctrl # ( 300 )"}, "midi ctrl # ( 300 ) -1 S"},
          {{"custom ctrl # ( -4 )"}, "custom ctrl # ( -4 ) -1 S"},
          {{"off"}, "off 0x50000"}}},
        {"a custom index beyond the table", layer_target(automation_item::target_custom_control, 999),
         [](fake_automation&) {}, true, true,
         {{{"bypass midi note"}, "(missing)"}, {{"color", "blue"}, "blue 0xF0000"}}},
    };
    for (const state_row& row : rows) {
        SCOPED_TRACE(row.name);
        fake_automation fake;
        row.setup(fake);
        automation_options_ex menu(nullptr, &fake, true, false);
        menu.set_target(row.target, row.custom_learn, row.extended);
        menu.prepare(nullptr, {});
        if (row.top) {
            EXPECT_EQ(joined(dump(menu, 0)), row.top);
        }
        for (const check& c : row.checks) {
            std::string path;
            for (const std::string& p : c.path) path += "/" + p;
            EXPECT_EQ(line_at(menu, c.path), c.line) << path;
        }
    }
}

TEST(AutomationOptions, GroupMarksFollowTheUsedTables) {
    fake_automation fake;
    const automation_item knob = layer_target();
    automation_item elsewhere = layer_target(automation_item::target_layer_value, 40);
    fake.assign(1, 74, elsewhere);
    fake.assign(0, 127, elsewhere);
    fake.assign(2, 120, elsewhere); // button 57 in the last button group
    automation_options_ex menu(nullptr, &fake, true, false);
    menu.set_target(knob, true, false);
    menu.prepare(nullptr, {});
    EXPECT_EQ(line_at(menu, {"midi ctrl #", "70 - 79 *", "74 *"}), "74 * 0x1004A");
    EXPECT_EQ(line_at(menu, {"host ctrl #", "120 - 127 *", "127 *"}), "127 * 0x7F");
    EXPECT_EQ(line_at(menu, {"custom ctrl #", "button # 49 - 64 *", "57 *"}), "57 * 0x20078");
    EXPECT_EQ(line_at(menu, {"custom ctrl #", "knob # 49 - 64"}), "knob # 49 - 64 -1 S");
    EXPECT_EQ(line_at(menu, {"off"}), "off 0x50000 C");
}

TEST(AutomationOptions, NoteNamesAndCurveLabels) {
    const std::pair<int32_t, const char*> notes[] = {{0, "C-2"}, {24, "C0"}, {60, "C3"}, {61, "C#3"}, {127, "G8"},
                                                     {-1, "--"}, {128, "--"}};
    for (const auto& [note, name] : notes) EXPECT_EQ(automation_options_ex::note_name(note), name) << note;
    const std::pair<float, const char*> curves[] = {{-3, "slower 4x"}, {3, "faster 4x"}, {0.25f, "custom 1.25x"},
                                                    {-1.5f, "custom -2.50x"}};
    for (const auto& [c, label] : curves) EXPECT_EQ(automation_options_ex::curve_label(c), label) << c;
    // Curves from a chunk: the widest float prints whole, one that is no number as "--".
    const std::string huge = automation_options_ex::curve_label(-3.4e38f);
    EXPECT_EQ(huge.substr(0, 9), "custom -3");
    EXPECT_EQ(huge.size(), std::string("custom -340000000000000000000000000000000000000.00x").size());
    EXPECT_EQ(automation_options_ex::curve_label(std::nanf("")), "custom --x");
    const std::pair<int32_t, int32_t> numbers[] = {{0, 1}, {7, 8}, {8, 1}, {16, 9}, {127, 64}, {120, 57}};
    for (const auto& [index, number] : numbers) EXPECT_EQ(automation_options_ex::custom_control_number(index), number);
}

// A frame on the headless port, the responder answering the menu's pop-ups.
struct popup_fixture {
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    platform::gui::CFrame* frame =
        new platform::gui::CFrame(platform::gui::CRect(0, 0, 200, 100), std::make_unique<platform::gui::headless_port>(200, 100));
    popup_fixture() { driver.attach(frame); }
    ~popup_fixture() { frame->forget(); }
};

TEST(AutomationOptions, ChosenItemsBecomeCommandRecords) {
    const automation_item button = layer_target(automation_item::target_custom_control, 8);
    struct row {
        const char* path;
        int32_t command;
        int32_t argument;
    };
    const row rows[] = {
        {"midi ctrl # ( 7 ) / 70 - 79 / 74", 1, 74},
        {"off", 5, 0},
        {"host learn", 13, 0},
        {"curve /  faster 3x", 33, 0x12},
        {"note ( -- ) / C / C 3", 16, 60},
        {"note ( -- ) /  -- ", 16, 65535},
        {"color / green", 15, 3},
        {"remove assignment(s)", 32, 0},
        {"midi ctrl # ( 7 ) / off", 0x24, 0},
        {"custom ctrl # ( button 1 ) / button #  1 - 16 * / 2", 2, 9},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        popup_fixture f;
        fake_automation fake;
        automation_item& a = fake.assign(1, 7, button);
        fake.assign(2, 8, button);
        a.value = 0.25f;
        automation_options_ex menu(nullptr, &fake, true, false);
        menu.set_target(button, true, true);
        f.responder.choose(r.path);
        EXPECT_TRUE(menu.popup(f.frame, {}));
        EXPECT_TRUE(f.responder.unresolved().empty());
        ASSERT_EQ(fake.commands.size(), 1u);
        EXPECT_EQ(fake.commands[0].kind, r.command);
        EXPECT_EQ(fake.commands[0].source_number, r.argument);
        EXPECT_TRUE(fake.commands[0].same_target(button));
    }
}

TEST(AutomationOptions, MidiLearnTwiceWithdrawsTheRequest) {
    popup_fixture f;
    fake_automation fake;
    const automation_item knob = layer_target();
    automation_options_ex menu(nullptr, &fake, true, false);
    for (int i = 0; i < 2; ++i) {
        menu.set_target(knob, true, false);
        f.responder.choose("midi learn");
        ASSERT_TRUE(menu.popup(f.frame, {}));
        menu.set_target(knob, true, false);
        menu.prepare(nullptr, {});
        EXPECT_EQ(line_at(menu, {"midi learn"}), i == 0 ? "midi learn 0x30000 C" : "midi learn 0x30000");
    }
    ASSERT_EQ(fake.commands.size(), 2u);
    EXPECT_EQ(fake.commands[1].kind, 3);
    EXPECT_TRUE(fake.learns.empty());
}

TEST(AutomationOptions, ThousandRebuildsReturnEveryItemAndNodeToThePools) {
    fake_automation fake;
    const automation_item button = layer_target(automation_item::target_custom_control, 8);
    fake.assign(1, 7, button);
    automation_options_ex menu(nullptr, &fake, true, true);
    menu.set_target(button, true, true);
    menu.prepare(nullptr, {});
    const std::size_t items = dump(menu).size();
    EXPECT_GT(items, 600u);
    auto& item_pool = memory::get_quick_allocator(sizeof(platform::option_menu::menu_item_ex<int>), 1024, 1);
    auto& node_pool = memory::static_quick_allocator<platform::option_menu::node>::pool();
    const int64_t item_bytes = item_pool.get_bytes_in_use();
    const int64_t node_bytes = node_pool.get_bytes_in_use();
    for (int i = 0; i < 1000; ++i) menu.prepare(nullptr, {});
    EXPECT_EQ(item_pool.get_bytes_in_use(), item_bytes);
    EXPECT_EQ(node_pool.get_bytes_in_use(), node_bytes);
    EXPECT_EQ(dump(menu).size(), items);
}

} // namespace
