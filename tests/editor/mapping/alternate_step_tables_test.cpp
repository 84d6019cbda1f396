// The alternate page's step lists and position columns as the construction makes them: their
// tables, rows, pictures and font, and the section menu a list holds for as long as it lives.
#include "editor/mapping/alternate_step_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "editor/mapping/alternates_section_select.h"
#include "editor/menus/keygroups_menu_fixture.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace step_table_shapes {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::alternate_position;
using VST::quendel::step_edit;

constexpr CColor off_colour{120, 130, 140, 255};
constexpr CColor on_colour{230, 200, 90, 255};

int menus_gone = 0;
class counted_menu : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    ~counted_menu() override { ++menus_gone; }
};

step_edit* make_list(int32_t tag, const CRect& size, int32_t index, platform::option_menu::menu* menu) {
    return new step_edit(size, nullptr, tag, nullptr, nullptr, CPoint(27, 48), CPoint(27, 68), 0, index, menu, 20,
                         "DAZEvorAderizezu", 8, off_colour, on_colour);
}

TEST(StepEdit, TheTwoListsKeepTheirTablesRowsAndLooks) {
    struct row {
        int32_t tag;
        CRect size;
        int32_t index;
    };
    const row rows[] = {{-86, CRect(32, 88, 272, 408), 0}, {-87, CRect(301, 88, 541, 408), 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        step_edit* list = make_list(r.tag, r.size, r.index, nullptr);
        EXPECT_EQ(list->getTag(), r.tag);
        EXPECT_EQ(list->getViewSize(), r.size);
        EXPECT_EQ(list->index, r.index);
        EXPECT_EQ(list->row_height, 20);
        EXPECT_EQ(r.size.height() / list->row_height, 16);  // one row per step
        EXPECT_EQ(list->bitmap_offsets[0], CPoint(27, 48));
        EXPECT_EQ(list->bitmap_offsets[1], CPoint(27, 68));
        EXPECT_EQ(list->font_name, "DAZEvorAderizezu");
        EXPECT_EQ(list->font_size, 8);
        EXPECT_EQ(list->off_colour, off_colour);
        EXPECT_EQ(list->on_colour, on_colour);
        EXPECT_EQ(list->layer, nullptr);
        EXPECT_EQ(list->section_select.get(), nullptr);
        list->forget();
    }
}

TEST(StepEdit, HoldsItsSectionMenuUntilItGoes) {
    menus_gone = 0;
    memory::intrusive_ptr<counted_menu> made(new counted_menu);
    step_edit* list = make_list(-86, CRect(32, 88, 272, 408), 0, made.get());
    EXPECT_EQ(made->get_reference_count(), 2);
    made.reset();  // the construction drops its reference
    EXPECT_EQ(menus_gone, 0);
    EXPECT_EQ(list->section_select->get_reference_count(), 1);
    list->forget();
    EXPECT_EQ(menus_gone, 1);
}

TEST(AlternatePosition, TheTwoColumnsKeepTheirPlacesAndMarker) {
    struct row {
        CRect size;
        int32_t index;
    };
    const row rows[] = {{CRect(11, 88, 23, 408), 0}, {CRect(550, 88, 562, 408), 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        alternate_position column(r.size, nullptr, CPoint(1, 1), CPoint(14, 1), 0, 12, 20, r.index);
        EXPECT_EQ(column.getTag(), 0);
        EXPECT_EQ(column.getListener(), nullptr);
        EXPECT_EQ(column.column_width, 12);
        EXPECT_EQ(column.column_width, r.size.width());
        EXPECT_EQ(column.row_height, 20);
        EXPECT_EQ(column.index, r.index);
        EXPECT_EQ(column.bitmap_offsets[0], CPoint(1, 1));
        EXPECT_EQ(column.marker_offset, CPoint(14, 1));
        EXPECT_EQ(column.last_table, 0);
        EXPECT_EQ(column.last_step, 0);
        EXPECT_EQ(column.layer, nullptr);
    }
}

} // namespace step_table_shapes

// ---- the lists and columns on a real layer ------------------------------------------------------

namespace step_table_tests {

using step_table_shapes::off_colour;
using step_table_shapes::on_colour;
using platform::gui::CCoord;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::alternate_position;
using VST::quendel::step_edit;

using dsp::sampler::alternate;
using dsp::sampler::alternate_slot;
using keygroups_test::event;
using VST::quendel::alternates_section_select;

class step_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        events.push_back(id);
        return 0;
    }
    std::vector<int32_t> events;
};

struct tables_fixture : keygroups_test::fixture {
    step_listener heard;
    memory::intrusive_ptr<alternates_section_select> menus[2] = {
        memory::intrusive_ptr<alternates_section_select>(new alternates_section_select(nullptr, &heard, nullptr, 0)),
        memory::intrusive_ptr<alternates_section_select>(new alternates_section_select(nullptr, &heard, nullptr, 1))};
    step_edit* lists[2] = {
        new step_edit(CRect(32, 88, 272, 408), &heard, -86, nullptr, nullptr, CPoint(27, 48), CPoint(27, 68), 0, 0,
                      menus[0].get(), 20, platform::gui::test_font_name, 8, off_colour, on_colour),
        new step_edit(CRect(301, 88, 541, 408), &heard, -87, nullptr, nullptr, CPoint(27, 48), CPoint(27, 68), 0, 1,
                      menus[1].get(), 20, platform::gui::test_font_name, 8, off_colour, on_colour)};
    alternate_position column{CRect(11, 88, 23, 408), nullptr, CPoint(1, 1), CPoint(14, 1), 0, 12, 20, 0};
    alternate_position counter_column{CRect(550, 88, 562, 408), nullptr, CPoint(1, 1), CPoint(14, 1), 0, 12, 20, 1};
    int32_t selected = 0;

    tables_fixture() {
        for (step_edit* l : lists) frame.frame->addView(l);
        // An alternate as the page makes one: with a section of its own, which routes it.
        const int32_t own = add_section("alt");
        selected = layer->add_alternate(alternate("alt", 0, own));
        layer->find_section(own)->set_owner_alternate(selected);
        layer->refresh_sections();
        layer->set_selected_alternate(selected);
        bind();
    }
    void bind() {
        for (step_edit* l : lists) l->set_layer(layer);
        column.set_layer(layer);
        counter_column.set_layer(layer);
    }
    alternate& alt() { return *layer->find_alternate(selected); }
    std::vector<std::string> texts(int32_t table) const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < 16; ++i) out.push_back(lists[table]->row_text(i));
        return out;
    }
    std::string second_colours(int32_t table) const {
        std::string out;
        for (int32_t i = 0; i < 16; ++i) out += lists[table]->row_in_second_colour(i) ? '1' : '0';
        return out;
    }
    // A press at y inside the list, with the modifiers given, the menu answered by path.
    void press(int32_t table, CCoord y, int32_t buttons, const std::string& answer = "") {
        if (answer.empty()) frame.responder.dismiss();
        else frame.responder.choose(answer);
        CPoint where(lists[table]->getViewSize().left + 5, y);
        lists[table]->onMouseDown(where, buttons);
    }
    std::string menu_of(int32_t table) { return shown(*menus[table]); }
};

TEST(AlternateStepTables, ANewAlternateShowsEmptyStepsAndNoMark) {
    tables_fixture f;
    for (int32_t table : {0, 1}) {
        EXPECT_EQ(f.texts(table), std::vector<std::string>(16, "--"));
        EXPECT_EQ(f.second_colours(table), std::string(16, '0'));
    }
    EXPECT_EQ(f.column.shown_step(), -1);
    EXPECT_EQ(f.counter_column.shown_step(), -1);
}

TEST(AlternateStepTables, RowsNameTheirSectionsAndColourTheStepsThatDoNotPlay) {
    tables_fixture f;
    const int32_t pads = f.add_section("pads");
    const int32_t unnamed = f.add_section("");
    alternate& a = f.alt();
    a.main_slots[0].section_id = pads;
    a.main_slots[1].section_id = 9999;  // no such section, from a file
    a.main_slots[2].section_id = unnamed;
    a.main_slots[3] = {pads, alternate_slot::flag_off};
    const std::vector<std::string> rows = f.texts(0);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"pads", "N / A", "", "pads"}));
    EXPECT_EQ(f.second_colours(0), "0001000000000000");
    // The counter list switched off: all its rows in the second colour, the steps untouched.
    a.set_flag(alternate::flag_no_counter, true);
    EXPECT_EQ(f.second_colours(1), std::string(16, '1'));
    EXPECT_EQ(f.second_colours(0), "0001000000000000");
    for (const alternate_slot& s : a.counter_slots) EXPECT_EQ(s.flags, 0);
    // A shorter table from a file: rows past its end show nothing.
    a.main_slots.resize(8);
    EXPECT_EQ(f.texts(0)[12], "");
    // No selected alternate: empty rows.
    f.layer->set_selected_alternate(0);
    EXPECT_EQ(f.texts(0), std::vector<std::string>(16, ""));
}

TEST(AlternateStepTables, ARowIsFoundFromThePressHeldToTheSixteenSteps) {
    tables_fixture f;
    const struct {
        CCoord y;
        int32_t step;
    } rows[] = {{88, 0}, {107, 0}, {108, 1}, {407, 15}, {408, 15}, {500, 15}, {87, 0}, {60, 0}, {-1000, 0}};
    for (const auto& r : rows) EXPECT_EQ(f.lists[0]->row_at(r.y), r.step) << r.y;
    // A press opens the menu for that step and names what the step plays.
    const int32_t strings = f.add_section("strings");
    f.bind();
    f.press(0, 407, platform::gui::kLButton, "strings");
    EXPECT_EQ(f.alt().edited_main_step, 15);
    EXPECT_EQ(f.alt().main_slots[15].section_id, strings);
    EXPECT_FALSE(f.lists[0]->menu_open);
    EXPECT_EQ(f.heard.events, (std::vector<int32_t>{0x10012}));
    // Above the first row: step 0 of the counter list, "unused" clears it again.
    f.alt().counter_slots[0].section_id = strings;
    f.press(1, 60, platform::gui::kLButton, "unused");
    EXPECT_EQ(f.alt().edited_counter_step, 0);
    EXPECT_EQ(f.alt().counter_slots[0].section_id, 0);
    // Dismissed: nothing assigned, the page still refreshed.
    f.press(0, 90, platform::gui::kLButton);
    EXPECT_EQ(f.alt().main_slots[0].section_id, 0);
    EXPECT_EQ(f.heard.events.size(), 3u);
}

TEST(AlternateStepTables, OptionClickSwitchesTheStepAloneWithoutAMenu) {
    tables_fixture f;
    const int32_t pads = f.add_section("pads");
    f.alt().main_slots[4].section_id = pads;
    f.bind();
    f.press(0, 88 + 4 * 20 + 1, platform::gui::kLButton | platform::gui::kAlt);
    EXPECT_EQ(f.alt().main_slots[4].flags, alternate_slot::flag_off);
    EXPECT_EQ(f.alt().main_slots[4].section_id, pads);
    EXPECT_TRUE(f.heard.events.empty());
    EXPECT_EQ(f.frame.responder.last_menu(), "") << "no menu opened";
    // The rebuilt routing no longer plays the step; a second toggle plays it again.
    EXPECT_EQ(f.alt().get_main_section(4), nullptr);
    f.press(0, 88 + 4 * 20 + 1, platform::gui::kLButton | platform::gui::kAlt);
    EXPECT_EQ(f.alt().main_slots[4].flags, 0);
    EXPECT_EQ(f.alt().get_main_section(4), f.layer->find_section(pads));
    // Below the end of a shorter table: nothing changes.
    f.alt().main_slots.resize(8);
    f.press(0, 88 + 12 * 20 + 1, platform::gui::kLButton | platform::gui::kAlt);
    EXPECT_EQ(f.alt().main_slots.size(), 8u);
    EXPECT_TRUE(f.heard.events.empty());
}

TEST(AlternateStepTables, TheSectionMenuOffersFreeSectionsInBlocksOfThirty) {
    tables_fixture f;
    std::vector<int32_t> ids;
    for (int i = 1; i <= 31; ++i) ids.push_back(f.add_section("s" + std::to_string(i)));
    f.bind();
    std::string expected = "[x] unused\n-----\n[ ] 1 - 30 >\n";
    for (int i = 1; i <= 30; ++i) expected += "  [ ] s" + std::to_string(i) + "\n";
    expected += "[ ] 31 - 60 >\n  [ ] s31\n";
    EXPECT_EQ(f.menu_of(0), expected);

    // s1 in another alternate's steps: listed, disabled; s2 in this one's: offered for more
    // steps; s3 a legato target: disabled. The edited step's section is checked.
    const int32_t other = f.add_alternate("other", {ids[0]});
    ASSERT_NE(other, 0);
    f.alt().main_slots[0].section_id = ids[1];
    f.alt().main_slots[5].section_id = ids[1];
    f.alt().edited_main_step = 5;
    dsp::sampler::legato l("slur", 0);
    f.layer->set_selected_legato(f.layer->add_legato(l));
    f.layer->set_selected_legato_slot(1, ids[2]);
    const std::string shown = f.menu_of(0);
    EXPECT_NE(shown.find("[ ] unused\n"), std::string::npos);
    EXPECT_NE(shown.find("[ ] s1 (disabled)\n"), std::string::npos);
    EXPECT_NE(shown.find("[x] s2\n"), std::string::npos);
    EXPECT_NE(shown.find("[ ] s3 (disabled)\n"), std::string::npos);
    EXPECT_NE(shown.find("[ ] s4\n"), std::string::npos);
}

TEST(AlternateStepTables, AnEditedStepOutsideTheTableAssignsNothing) {
    tables_fixture f;
    const int32_t pads = f.add_section("pads");
    f.alt().edited_main_step = 40;  // from a file
    f.alt().edited_counter_step = -3;
    f.bind();
    for (int32_t table : {0, 1}) {
        EXPECT_EQ(f.menu_of(table), "[x] unused\n-----\n[ ] pads\n");
        EXPECT_FALSE(f.menus[table]->assign(pads));
    }
    for (const alternate_slot& s : f.alt().main_slots) EXPECT_EQ(s.section_id, 0);
    // Without a layer only "unused".
    f.menus[0]->set_layer(nullptr);
    EXPECT_EQ(f.menu_of(0), "[x] unused\n-----\n");
}

TEST(AlternatePosition, TheMarkFollowsTheActiveTableAndRedrawsOnlyWhenItMoves) {
    tables_fixture f;
    const int32_t pads = f.add_section("pads");
    const int32_t keys = f.add_section("keys");
    alternate& a = f.alt();
    a.main_slots[0].section_id = pads;
    a.main_slots[1].section_id = keys;
    f.layer->refresh_sections();
    ASSERT_NE(a.get_main_section(1), nullptr);
    platform::gui::COffscreenContext context(600, 450);
    f.column.draw(&context);
    f.counter_column.draw(&context);
    EXPECT_FALSE(f.column.isDirty());
    // Playback on the main table: its column marks step 1, the counter column none.
    ASSERT_NE(a.select_section(0, 60, 100), nullptr);
    a.advance_timers(4410);  // past the repeat window: the next note moves on
    ASSERT_NE(a.select_section(0, 60, 100), nullptr);
    EXPECT_EQ(a.get_main_slot(), 1);
    EXPECT_TRUE(f.column.isDirty()) << "the idle poll sees the step move";
    EXPECT_EQ(f.column.shown_step(), 1);
    EXPECT_EQ(f.counter_column.shown_step(), -1);
    f.column.draw(&context);
    EXPECT_FALSE(f.column.isDirty());
    EXPECT_EQ(f.column.last_step, 1);
    EXPECT_EQ(f.column.last_table, 0);
    // No alternate selected: nothing marked, the last table remembered as none.
    f.layer->set_selected_alternate(0);
    EXPECT_EQ(f.column.shown_step(), -1);
    f.column.draw(&context);
    EXPECT_EQ(f.column.last_table, -1);
    EXPECT_FALSE(f.column.isDirty());
}

} // namespace step_table_tests
