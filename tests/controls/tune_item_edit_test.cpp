// The tuning columns, driven through the frame: typed entries committed into the tuning, the
// rows a click opens, the colours rows are drawn in, and the key-name column ending a row.
#include "controls/tune_item_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "modulation/note_names.h"
#include "voice/tuning.h"

namespace {

using namespace VST::quendel;
using platform::gui::CFrame;
using platform::gui::headless_port;

constexpr CColor white{255, 255, 255, 255};
constexpr CColor grey{100, 100, 100, 255};
constexpr CColor black{0, 0, 0, 255};
constexpr CColor blue{0, 0, 255, 255};

// Two columns of 24 rows (14 pixels and a gap of 2) at x 10 and 120, key names at x 230.
struct page {
    explicit page(int32_t row_height = 14, int32_t row_gap = 2) {
        driver.attach(frame);
        t.set_steps(12);
        t.update_table();
        for (int32_t column = 0; column < 2; ++column) {
            auto* c = new tune_item_edit(CRect(10 + 110 * column, 10, 110 + 110 * column, 10 + 24 * 16),
                                         &listener, 3 + column, nullptr, nullptr, CPoint(), CPoint(), 0, &t,
                                         white, black, blue, grey, black, platform::gui::test_font_name, 10,
                                         grey, column, row_height, row_gap, 24, nullptr, CPoint());
            columns[column] = c;
            frame->addView(c);
        }
        scale = new tune_item_scale(CRect(230, 10, 280, 10 + 24 * 16), nullptr, nullptr, nullptr, CPoint(), 0,
                                    white, platform::gui::test_font_name, 10, 16);
        frame->addView(scale);
        gui_test::event_log().clear();
    }
    ~page() { frame->forget(); }

    // A click into the row of entry (1-based) of a column.
    void open(int32_t entry, int32_t column = 0) {
        driver.click(20 + 110 * column, 10 + (entry - 1) * 16 + 5);
    }
    void type(const std::string& text) {
        for (const char c : text)
            driver.key(c);
    }
    bool reported() const {
        for (const std::string& line : gui_test::event_log())
            if (line.rfind("valueChanged", 0) == 0) return true;
        return false;
    }

    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 300, 420), std::make_unique<headless_port>(300, 420));
    gui_test::recording_listener listener;
    tuning t;
    tune_item_edit* columns[2] = {};
    tune_item_scale* scale = nullptr;
};

double cents_of_key_7(const tuning& t) {
    return 700.0 + double(t.table_a()[7]) * 100.0;
}

TEST(TuneItemEdit, TypedEntriesCommittedIntoTheTuning) {
    struct row {
        const char* typed;
        const char* stored; // entry 7 afterwards
        double cents;
    } rows[] = {
        {"3/2", "3/2", 701.955}, {"701,955", "701.955", 701.955},
        {"-50", "50", 50.0},     {"abc", "700.0", 700.0},
        {"5/0", "5/0", 0.0},     {"4/", "4/", 0.0},
        {"0/3", "700.0", 700.0}, {"/3", "700.0", 700.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        page p;
        p.open(7);
        ASSERT_TRUE(p.columns[0]->is_editing());
        EXPECT_EQ(p.columns[0]->get_field()->getTag(), 7);
        EXPECT_EQ(p.columns[0]->get_field()->text, "700.0");
        p.type(r.typed);
        p.driver.key(13);
        EXPECT_FALSE(p.columns[0]->is_editing());
        EXPECT_EQ(std::string(p.t.first_steps()[7].view()), r.stored);
        EXPECT_NEAR(cents_of_key_7(p.t), r.cents, 1e-3);
        EXPECT_EQ(p.t.is_modified(), std::string(r.stored) != "700.0");
        EXPECT_TRUE(p.reported()) << "the commit is reported";
        // The row shows the stored text again: "700.0" has a fourth glyph where "abc" has none.
        p.driver.render();
        const bool four_glyphs = std::string(r.stored).size() >= 4;
        EXPECT_EQ(p.driver.pixel(12 + 3 * 5 + 1, 10 + 6 * 16 + 7) == white, four_glyphs);
    }
}

TEST(TuneItemEdit, EscapeLeavesTheEntryAndReportsNothing) {
    page p;
    p.open(7);
    p.type("123");
    p.driver.key(27);
    EXPECT_FALSE(p.columns[0]->is_editing());
    EXPECT_EQ(std::string(p.t.first_steps()[7].view()), "700.0");
    EXPECT_FALSE(p.t.is_modified());
    EXPECT_FALSE(p.reported());
}

TEST(TuneItemEdit, RowsAClickOpens) {
    struct row {
        const char* name;
        int32_t row_height, row_gap, column;
        bool second_table;
        CCoord dy;      // below the column's top
        int32_t opened; // entry, or 0 for none
    } rows[] = {
        {"the first row", 14, 2, 0, false, 0, 1},
        {"15 pixels down is the gap of row 0", 14, 2, 0, false, 15, 0},
        {"16 pixels down is row 1", 14, 2, 0, false, 16, 2},
        {"the last step", 14, 2, 0, false, 11 * 16 + 13, 12},
        {"an entry above the step count", 14, 2, 0, false, 12 * 16 + 5, 0},
        {"the second table while it is off", 14, 2, 1, false, 5, 0},
        {"the second table in use", 14, 2, 1, true, 5, 1},
        {"rows of no pitch", 0, 0, 0, false, 5, 0},
        {"a gap that eats the row", 14, -20, 0, false, 5, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        page p(r.row_height, r.row_gap);
        if (r.second_table) p.t.set_flags(tuning::flag_two_tables);
        p.driver.click(20 + 110 * r.column, 10 + r.dy);
        tune_item_edit* c = p.columns[r.column];
        EXPECT_EQ(c->is_editing(), r.opened != 0);
        if (r.opened) {
            EXPECT_EQ(c->get_field()->getTag(), r.opened);
            EXPECT_EQ(p.frame->getFocusView(), c->get_field());
        }
    }
}

TEST(TuneItemEdit, RowColoursByStepsAndTheSecondTable) {
    for (const bool second_table : {false, true}) {
        SCOPED_TRACE(second_table);
        page p;
        if (second_table) p.t.set_flags(tuning::flag_two_tables);
        p.driver.render();
        // The first glyph of entry 1 and of entry 13 (beyond the 12 steps), in both columns.
        const auto glyph = [&](int32_t column, int32_t entry) {
            return p.driver.pixel(12 + 110 * column + 1, 10 + (entry - 1) * 16 + 7);
        };
        EXPECT_EQ(glyph(0, 1), white);
        EXPECT_EQ(glyph(0, 13), grey);
        EXPECT_EQ(glyph(1, 1), second_table ? white : grey);
        EXPECT_EQ(glyph(1, 13), grey);
    }
}

TEST(TuneItemEdit, AnotherTuningClosesTheOpenRowWithoutStoring) {
    page p;
    tuning next;
    p.open(7);
    p.type("3/2");
    p.columns[0]->set_tuning(&next);
    EXPECT_FALSE(p.columns[0]->is_editing());
    EXPECT_EQ(p.frame->getFocusView(), nullptr);
    EXPECT_EQ(std::string(p.t.first_steps()[7].view()), "700.0");
    EXPECT_EQ(std::string(next.first_steps()[7].view()), "700.0");
    EXPECT_FALSE(p.reported());
    // The next row opened shows the new tuning's text.
    next.first_steps()[7].assign("7/4");
    p.open(7);
    EXPECT_EQ(p.columns[0]->get_field()->text, "7/4");
}

TEST(TuneItemEdit, EntryNumbersFromTheFieldAreChecked) {
    // The entry comes back as the field's tag: one beyond the steps or the tables stores nothing.
    for (const int32_t tag : {0, 13, 129, 5000, -3}) {
        SCOPED_TRACE(tag);
        page p;
        const tuning before = p.t;
        p.columns[0]->get_field()->setTag(tag);
        p.columns[0]->get_field()->text = "3/2";
        p.columns[0]->valueChanged(nullptr, p.columns[0]->get_field());
        EXPECT_FALSE(p.t.is_modified());
        for (size_t i = 0; i < p.t.first_steps().size(); ++i)
            EXPECT_EQ(p.t.first_steps()[i], before.first_steps()[i]) << i;
    }
}

TEST(TuneItemScale, KeyNamesFromTheFirstKey) {
    // The name rule the column draws with.
    EXPECT_EQ(midi::note_to_name(0), "C-2");
    EXPECT_EQ(midi::note_to_name(25), "C#0");
    EXPECT_EQ(midi::note_to_name(60), "C3");
    EXPECT_EQ(midi::note_to_name(127), "G8");

    struct row {
        int32_t first_key;
        std::vector<int> glyphs; // per row, from the top: the name's length, 0 for none
    } rows[] = {
        {120, {3, 2, 3, 2, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // C#8 .. G8
        {24, {3, 2, 3, 2, 2, 3, 2, 3, 2, 3, 2, 2, 3, 2, 3, 2, 2, 3, 2, 3, 2, 3, 2, 2}},  // C#0 .. C2
        {-1, std::vector<int>(24, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.first_key);
        page p;
        p.scale->set_first_key(r.first_key);
        p.driver.render();
        for (int j = 0; j < 24; ++j) {
            // Glyphs are boxes: count the runs of text colour across the row's middle.
            int runs = 0;
            bool inside = false;
            for (CCoord x = 230; x < 280; ++x) {
                const bool text = p.driver.pixel(x, 10 - 3 + j * 16 + 7) == white;
                if (text && !inside) ++runs;
                inside = text;
            }
            EXPECT_EQ(runs, r.glyphs[size_t(j)]) << "row " << j;
        }
    }
}

TEST(TuneItemScale, AClickEndsAnOpenRow) {
    struct row {
        const char* typed;
        const char* stored;
        bool reported;
    } rows[] = {{"3/2", "3/2", true}, {"", "700.0", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        page p;
        p.open(7);
        p.type(r.typed);
        p.driver.click(250, 50);
        EXPECT_FALSE(p.columns[0]->is_editing());
        EXPECT_EQ(p.frame->getFocusView(), nullptr);
        EXPECT_EQ(std::string(p.t.first_steps()[7].view()), r.stored);
        EXPECT_EQ(p.reported(), r.reported);
    }
}

} // namespace
