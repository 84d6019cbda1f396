// The column sets: what the editor fills in at set-up, and every operation the headline and
// the list display use on them, with their bounds, edge zones, hidden columns and counts.
#include "controls/browser_display_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VST::Controls::browser_column;
using VST::Controls::browser_column_set;
using VST::Controls::browser_display_config;
using VST::Controls::fill_browser_columns;

std::vector<browser_column> columns_of(const browser_display_config& config) {
    std::vector<browser_column> columns;
    config.get_columns(columns);
    return columns;
}

std::vector<std::string> titles(const browser_display_config& config) {
    std::vector<std::string> out;
    for (const browser_column& c : columns_of(config)) out.push_back(c.title);
    return out;
}

TEST(browser_display_config, SetsAtSetUp) {
    const struct {
        browser_column_set kind;
        std::vector<std::string> titles;
        int32_t total;
    } sets[] = {
        {browser_column_set::mapping_audio, {"Name", "Info"}, 298},
        {browser_column_set::layer,
         {"Name", "Path", "User Notes", "Author Notes", "Author Name", "Author Weblink", "Last Modified", "Keywords",
          "Categories", "Styles", "Instruments", "Attributes", "Product Config"},
         551},
        {browser_column_set::section, {"Name", "Path", "Last Modified"}, 551},
        {browser_column_set::audio_files, {"Name", "Path", "Size", "Channels", "Bits", "Samplerate", "Type", "Last Modified"}, 551},
        {browser_column_set::midi_files, {"Name", "Path", "Bars", "Meter", "BPM", "Last Modified"}, 551},
    };
    for (const auto& s : sets) {
        browser_display_config config;
        fill_browser_columns(config, s.kind);
        EXPECT_EQ(titles(config), s.titles);
        EXPECT_EQ(config.get_change_count(), 1 + int32_t(s.titles.size()));
        EXPECT_EQ(config.get_total_width(), s.total) << s.titles.size();
        // Filled again: the same set, one more count per column.
        fill_browser_columns(config, s.kind);
        EXPECT_EQ(titles(config), s.titles);
    }
    // The layer, layer-set and project sets are one and the same.
    browser_display_config layer, layer_set, project;
    fill_browser_columns(layer, browser_column_set::layer);
    fill_browser_columns(layer_set, browser_column_set::layer_set);
    fill_browser_columns(project, browser_column_set::project);
    EXPECT_EQ(titles(layer_set), titles(layer));
    EXPECT_EQ(titles(project), titles(layer));
    const browser_column name = columns_of(layer)[0];
    EXPECT_EQ(name.flags, 25);
    EXPECT_EQ(name.width, 439);
    EXPECT_EQ(name.min_width, 200);
    EXPECT_EQ(name.max_width, 562);
    EXPECT_EQ(name.title_left_inset, 14);
    const browser_column date = columns_of(layer)[6];
    EXPECT_EQ(date.id, 1);
    EXPECT_EQ(date.cell_right_inset, 4);
    EXPECT_EQ(date.cell_align, browser_column::align_right);
    EXPECT_EQ(date.reserved, 0);
    browser_display_config mapping;
    fill_browser_columns(mapping, browser_column_set::mapping_audio);
    const browser_column mapping_name = columns_of(mapping)[0];
    EXPECT_EQ(mapping_name.min_width, 208);
    EXPECT_EQ(mapping_name.max_width, 208);
    EXPECT_EQ(mapping_name.cell_right_inset, 4);
    EXPECT_EQ(columns_of(mapping)[1].id, 1);
}

TEST(browser_display_config, WidthsStayInsideTheirBounds) {
    browser_display_config config;
    fill_browser_columns(config, browser_column_set::audio_files);
    const struct {
        int32_t id;
        int64_t asked, width;
    } rows[] = {
        {3, 10, 30},  {3, 45, 45},   {3, 90, 50},   {3, -5, 30},       {1, 0, 100},
        {1, 149, 149}, {1, 1000, 150}, {0, 100, 200}, {0, 563, 562},
    };
    for (const auto& r : rows) {
        const int32_t count = config.get_change_count();
        config.set_width(r.id, r.asked);
        EXPECT_EQ(config.get_width(r.id), r.width) << r.id << " " << r.asked;
        EXPECT_EQ(config.get_change_count(), count + 1);
    }
    const int32_t count = config.get_change_count();
    config.set_width(42, 100);
    EXPECT_EQ(config.get_change_count(), count);
    EXPECT_EQ(config.get_width(42), 0);
}

TEST(browser_display_config, HitTestEdgesWinOverTheNextColumn) {
    browser_display_config config;
    fill_browser_columns(config, browser_column_set::section);  // Name 439, Path hidden, Last Modified 112
    const struct {
        int64_t x;
        int32_t id;
        bool edge;
    } rows[] = {
        {0, 0, false},  {435, 0, false}, {436, 0, true},  {438, 0, true}, {441, 0, true},
        {442, 1, false}, {547, 1, false}, {548, 1, true}, {553, 1, true}, {554, -7, false},
        {-1, -7, false},
    };
    for (const auto& r : rows) {
        int32_t id = -7;
        bool edge = false;
        config.hit_test(r.x, id, edge);
        EXPECT_EQ(id, r.id) << r.x;
        EXPECT_EQ(edge, r.edge) << r.x;
    }
    int64_t start = -1, end = -1;
    EXPECT_EQ(config.column_at(500, start, end), 1);
    EXPECT_EQ(start, 439);
    EXPECT_EQ(end, 551);
    start = end = -1;
    EXPECT_EQ(config.column_at(551, start, end), -1);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(config.get_column_range(10, start, end), -1);  // hidden: no room
    EXPECT_EQ(config.get_column_range(1, start, end), 1);
    EXPECT_EQ(start, 439);
    EXPECT_TRUE(config.is_fixed(0));
    EXPECT_FALSE(config.is_fixed(1));
    EXPECT_TRUE(config.is_fixed(99));
}

TEST(browser_display_config, SortingKeepsEachColumnsDirection) {
    browser_display_config config;
    fill_browser_columns(config, browser_column_set::section);
    const auto sorted = [&config] {
        std::string marks;
        for (const browser_column& c : columns_of(config))
            marks += std::string(c.is_sorted() ? "s" : "-") + (c.is_descending() ? "d" : "a") + " ";
        return marks;
    };
    const struct {
        int32_t id;
        bool descending;
        const char* marks;
    } steps[] = {
        {0, true, "sd -a -a "},  {0, false, "sa -a -a "}, {1, false, "-a -a sa "}, {1, true, "-a -a sd "},
        {0, false, "sa -a -d "}, {1, true, "-a -a sd "},  // "Last Modified" kept its direction
    };
    for (const auto& s : steps) {
        EXPECT_EQ(config.toggle_sort(s.id), s.descending) << s.id;
        EXPECT_EQ(sorted(), s.marks) << s.id;
    }
    const int32_t count = config.get_change_count();
    EXPECT_FALSE(config.toggle_sort(77));
    EXPECT_EQ(config.get_change_count(), count);
}

TEST(browser_display_config, ShowingHidingAndMovingColumns) {
    browser_display_config config;
    fill_browser_columns(config, browser_column_set::midi_files);  // Name Path Bars Meter BPM Last Modified
    int32_t count = config.get_change_count();
    config.toggle_visible(0);  // always shown: refused, counted
    EXPECT_TRUE(columns_of(config)[0].is_visible());
    EXPECT_EQ(config.get_change_count(), ++count);
    config.toggle_visible(10);
    EXPECT_TRUE(columns_of(config)[1].is_visible());
    EXPECT_EQ(config.get_total_width(), 551 + 250);
    const struct {
        bool after;
        int32_t target, moved;
        std::vector<std::string> titles;
    } moves[] = {
        {false, 3, 1, {"Name", "Path", "Last Modified", "Bars", "Meter", "BPM"}},
        {true, 5, 1, {"Name", "Path", "Bars", "Meter", "BPM", "Last Modified"}},   // the target last: appended
        {true, 0, 5, {"Name", "BPM", "Path", "Bars", "Meter", "Last Modified"}},
        {false, 9, 5, {"Name", "BPM", "Path", "Bars", "Meter", "Last Modified"}},  // no such target
    };
    for (const auto& m : moves) {
        if (m.after)
            config.move_after(m.target, m.moved);
        else
            config.move_before(m.target, m.moved);
        EXPECT_EQ(titles(config), m.titles) << m.target << " " << m.moved;
    }
}

} // namespace
