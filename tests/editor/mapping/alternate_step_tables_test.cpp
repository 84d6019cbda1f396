// The alternate page's step lists and position columns as the construction makes them: their
// tables, rows, pictures and font, and the section menu a list holds for as long as it lives.
#include "editor/mapping/alternate_step_tables.h"

#include <gtest/gtest.h>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"

namespace {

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

} // namespace
