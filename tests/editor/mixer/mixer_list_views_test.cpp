// The mixer page's lists as views of their own over a mixer made in the test: the rows and the
// scroll range they give, the wheel and the auto-scroll of a drag, what a click on a row does
// in each list (the groups' activation, the channels' hidden bit, the selection rules), and
// the detaching that leaves no menu or name field on a mixer that may go.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editor/mixer/mixer_channels_display_edit.h"
#include "engine/mixer/mixer.h"
#include "gui/draw_context.h"
#include "gui_driver.h"

namespace mixer_list_tests {

using namespace VST::quendel;
using dsp::mixer::channel;
using dsp::mixer::channel_group;
using dsp::sampler::audio_channel_info;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kShift;
using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

constexpr CColor off_fill{10, 10, 10, 255};
constexpr CColor on_fill{200, 200, 200, 255};

mixer_list_setup list_setup(const CRect& rect, const CRect& display) {
    mixer_list_setup s;
    s.rect = rect;
    s.display_rect = display;
    s.bar.rect = CRect(display.right, display.top, display.right + 9, display.bottom);
    s.colours = {off_fill, CColor{60, 60, 60, 255}, on_fill, on_fill, off_fill};
    return s;
}

// A mixer of the stereo output (id 1) and n buses (ids 2 on); the groups list at its place.
struct list_bench {
    explicit list_bench(int buses = 3) : m(1, 0, false, 0) {
        m.rebuild_outputs();
        for (int i = 0; i < buses; ++i) ids.push_back(m.add_bus(audio_channel_info(1)));
    }
    ~list_bench() {
        for (mixer_list_edit_view* v : views) v->forget();
    }
    template <class V>
    V* keep(V* v) {
        views.push_back(v);
        return v;
    }
    mixer_groups_edit_view* groups() {
        return keep(new mixer_groups_edit_view(list_setup(CRect(5, 3, 283, 169), CRect(1, 27, 269, 166)), {}, {}));
    }
    mixer_channels_display_edit* channels() {
        return keep(new mixer_channels_display_edit(list_setup(CRect(289, 3, 568, 169), CRect(1, 27, 269, 166)), {}));
    }
    mixer_selected_channels_display_edit* selection() {
        return keep(new mixer_selected_channels_display_edit(list_setup(CRect(11, 30, 311, 218), CRect(0, 0, 291, 188))));
    }
    // A click on row i of a list, in the coordinates of its parent.
    static void click_row(mixer_list_edit_view& v, int32_t row, int32_t buttons = kLButton, CCoord x = 40) {
        const CRect& d = v.get_display().getViewSize();
        CPoint p(v.getViewSize().left + d.left + x, v.getViewSize().top + d.top + 14 * row + 5 - v.get_display().scroll_offset);
        v.onMouseDown(p, buttons);
        v.onMouseUp(p, buttons);
    }
    int32_t flags(int32_t id) {
        hold h(m.get_lock());
        return m.find_channel_held(id)->get_flags();
    }
    // The channels' ids in the mixer's list order (buses and custom channels before outputs).
    std::vector<int32_t> order() {
        std::vector<int32_t> out;
        m.for_each_channel([&](const channel& c) { out.push_back(c.get_id()); });
        return out;
    }
    int32_t row_of(int32_t id) {
        const std::vector<int32_t> o = order();
        return int32_t(std::find(o.begin(), o.end(), id) - o.begin());
    }
    std::vector<bool> selected() {
        std::vector<bool> out;
        m.for_each_channel([&](const channel& c) { out.push_back((c.get_flags() & channel::flag_selected) != 0); });
        return out;
    }

    gui_test::fake_clock clock;
    dsp::mixer::mixer m;
    std::vector<int32_t> ids;
    std::vector<mixer_list_edit_view*> views;
};

// The content of n rows is 14 n - 1 pixels; the range never ends above the display's height.
TEST(MixerListViews, TheScrollRangeFollowsTheRows) {
    const struct {
        int groups_added;  // besides "all channels"
        int64_t end;
    } cases[] = {{0, 139}, {9, 139}, {10, 153}, {20, 293}};
    for (const auto& c : cases) {
        list_bench b;
        for (int i = 0; i < c.groups_added; ++i) b.m.get_groups().append({"g", 0, {}, 0});
        mixer_groups_edit_view* v = b.groups();
        EXPECT_EQ(v->get_scroll_bar().info.end_position, 139) << "no mixer: the display's height";
        v->set_mixer(&b.m);
        EXPECT_EQ(int64_t(v->get_display().read_rows().size()), c.groups_added + 1);
        EXPECT_EQ(v->get_scroll_bar().info.end_position, c.end) << c.groups_added;
    }
}

TEST(MixerListViews, TheWheelMovesFourteenPixelsAUnitTruncated) {
    list_bench b;
    for (int i = 0; i < 20; ++i) b.m.get_groups().append({"g", 0, {}, 0});
    mixer_groups_edit_view* v = b.groups();
    v->set_mixer(&b.m);
    VST::Controls::slider_info& info = v->get_scroll_bar().info;
    info.set_position(100);
    const struct {
        float distance;
        int64_t position;
    } steps[] = {{0.5f, 100}, {1.5f, 79}, {-1.5f, 100}, {-100.0f, 154}, {100.0f, 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(v->onWheel(CPoint(50, 50), 0, s.distance, 0));
        EXPECT_EQ(info.position, s.position) << s.distance;
    }
    // The display takes the position at the next drawing.
    v->draw(nullptr);
    EXPECT_EQ(v->get_display().scroll_offset, 0);
}

// A drag held over the top 48 pixels scrolls up one pixel per 5 ms until the top; below the
// zone it stops; leaving ends it.
TEST(MixerListViews, ADragNearTheTopScrollsUpTwoHundredPixelsASecond) {
    list_bench b;
    for (int i = 0; i < 30; ++i) b.m.get_groups().append({"g", 0, {}, 0});
    mixer_groups_edit_view* v = b.groups();
    v->set_mixer(&b.m);
    VST::Controls::slider_info& info = v->get_scroll_bar().info;
    info.set_position(60);
    v->onDragEnter(nullptr, nullptr, CPoint(50, 3 + 48));
    EXPECT_EQ(v->get_scroll_direction(), 1);
    b.clock.advance(100);
    v->update(nullptr);
    EXPECT_EQ(info.position, 40);
    b.clock.advance(1000);
    v->update(nullptr);
    EXPECT_EQ(info.position, 0);
    v->onDragMove(nullptr, nullptr, CPoint(50, 3 + 49));
    EXPECT_EQ(v->get_scroll_direction(), 0);
    // The bottom 20 pixels scroll down.
    v->onDragMove(nullptr, nullptr, CPoint(50, 169 - 20));
    EXPECT_EQ(v->get_scroll_direction(), 2);
    b.clock.advance(50);
    v->update(nullptr);
    EXPECT_EQ(info.position, 10);
    v->onDragLeave(nullptr, nullptr, CPoint(50, 160));
    EXPECT_EQ(v->get_scroll_direction(), 0);
    // The selected-channels list's zone is 19 pixels.
    mixer_selected_channels_display_edit* s = b.selection();
    s->onDragEnter(nullptr, nullptr, CPoint(50, 30 + 20));
    EXPECT_EQ(s->get_scroll_direction(), 0);
    s->onDragMove(nullptr, nullptr, CPoint(50, 30 + 19));
    EXPECT_EQ(s->get_scroll_direction(), 1);
    EXPECT_FALSE(s->onDrop(nullptr, nullptr, CPoint(300, 300)));
    EXPECT_EQ(s->get_scroll_direction(), 0);
}

// Clicking a group row twice leaves it as it was; activating stores the members' volumes,
// deactivating keeps them.
TEST(MixerListViews, AGroupRowSwitchesItsGroupAndActivationRefreshesTheLevels) {
    list_bench b;
    channel_group g{"group 1", 0, {}, 0};
    g.members.push_back({b.ids[0], 1.0f, 1.0f});
    const int32_t id = b.m.get_groups().append(g);
    {
        hold h(b.m.get_lock());
        b.m.find_channel_held(b.ids[0])->set_volume_db(-9.0f);
    }
    mixer_groups_edit_view* v = b.groups();
    v->set_mixer(&b.m);
    b.m.clear_changed();
    list_bench::click_row(*v, 1);
    EXPECT_EQ(b.m.get_groups().find(id)->flags & 1, 1);
    EXPECT_EQ(b.m.get_groups().find(id)->members[0].offset, -9.0f);
    EXPECT_TRUE(b.m.is_changed());
    {
        hold h(b.m.get_lock());
        b.m.find_channel_held(b.ids[0])->set_volume_db(-3.0f);
    }
    list_bench::click_row(*v, 1);
    EXPECT_EQ(b.m.get_groups().find(id)->flags & 1, 0);
    EXPECT_EQ(b.m.get_groups().find(id)->members[0].offset, -9.0f);
    // Below the last row: nothing.
    b.m.clear_changed();
    list_bench::click_row(*v, 5);
    EXPECT_FALSE(b.m.is_changed());
}

// A channel row hides its channel; the row stays, in the off colours, and a second click shows it.
TEST(MixerListViews, AChannelRowHidesAndShowsItsChannelAndDrawsInTheOffColours) {
    list_bench b(1);
    mixer_channels_display_edit* v = b.channels();
    v->set_mixer(&b.m);
    platform::gui::COffscreenContext picture(600, 200);
    const auto fill_of_row = [&](int32_t row) {
        v->setDirty(true);
        v->draw(&picture);
        return picture.getPixel(289 + 1 + 250, 3 + 27 + 14 * row + 2);
    };
    const int32_t row = b.row_of(b.ids[0]);
    EXPECT_EQ(fill_of_row(row), on_fill);
    list_bench::click_row(*v, row);
    EXPECT_NE(b.flags(b.ids[0]) & mixer_channel_hidden, 0);
    EXPECT_TRUE(b.m.is_changed());
    EXPECT_EQ(v->get_display().read_rows().size(), 2u);
    EXPECT_EQ(fill_of_row(row), off_fill);
    list_bench::click_row(*v, row);
    EXPECT_EQ(b.flags(b.ids[0]) & mixer_channel_hidden, 0);
}

// The rows' texts: the name and the layout where the kind shows it.
TEST(MixerListViews, ChannelRowsShowTheirLayoutWhereTheKindShowsOne) {
    list_bench b(0);
    const int32_t stereo_bus = b.m.add_bus(audio_channel_info(1));
    const int32_t mono_custom = b.m.add_custom_channel(audio_channel_info(0));
    mixer_channels_display_edit* v = b.channels();
    v->set_mixer(&b.m);
    std::map<int32_t, mixer_list_row> rows;
    for (const mixer_list_row& r : v->get_display().read_rows()) rows[r.id] = r;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].text.find('('), std::string::npos) << rows[1].text << ": a stereo output shows no layout";
    EXPECT_EQ(rows[stereo_bus].text, "BUS 1 (stereo)");
    EXPECT_EQ(rows[mono_custom].text, "Custom 1 (mono)");
    EXPECT_FALSE(rows[stereo_bus].has_effects);
}

// The selection rules, from a start selection and anchor, by rows 0 to 3 in list order
// (anchor -1: none, 9: a channel that is gone).
TEST(MixerListViews, TheSelectedChannelsListFollowsTheClickRules) {
    const struct {
        const char* what;
        std::vector<bool> start;
        int32_t anchor;
        int32_t row;
        int32_t buttons;
        std::vector<bool> selected;
        int32_t anchor_after;
    } cases[] = {
        {"plain on the only one deselects", {0, 1, 0, 0}, -1, 1, kLButton, {0, 0, 0, 0}, 1},
        {"plain on one of several leaves it", {0, 1, 1, 0}, -1, 1, kLButton, {0, 1, 0, 0}, 1},
        {"plain on another", {1, 0, 0, 0}, 0, 2, kLButton, {0, 0, 1, 0}, 2},
        {"Command toggles on", {1, 0, 0, 0}, 0, 2, kLButton | kCommand, {1, 0, 1, 0}, 2},
        {"Command toggles off", {1, 0, 1, 0}, 0, 2, kLButton | kCommand, {1, 0, 0, 0}, 2},
        {"Command-Shift acts as Command", {1, 0, 0, 0}, 0, 3, kLButton | kCommand | kShift, {1, 0, 0, 1}, 3},
        {"Shift without anchor", {0, 0, 0, 0}, -1, 2, kLButton | kShift, {0, 0, 0, 0}, -1},
        {"Shift on the anchor", {0, 1, 0, 0}, 1, 1, kLButton | kShift, {0, 1, 0, 0}, 1},
        {"Shift after the anchor", {0, 1, 0, 0}, 1, 3, kLButton | kShift, {0, 1, 1, 1}, 1},
        {"Shift before the anchor", {0, 0, 0, 1}, 3, 0, kLButton | kShift, {1, 1, 1, 1}, 3},
        {"Shift keeps the others", {1, 0, 0, 0}, 2, 3, kLButton | kShift, {1, 0, 1, 1}, 2},
        {"Shift with the anchor gone", {0, 0, 0, 0}, 9, 1, kLButton | kShift, {0, 1, 1, 1}, 9},
    };
    for (const auto& c : cases) {
        list_bench b(3);
        const std::vector<int32_t> order = b.order();
        const auto id_of = [&](int32_t row) { return row < 0 ? 0 : row >= 4 ? 999 : order[size_t(row)]; };
        mixer_selected_channels_display_edit* v = b.selection();
        v->set_mixer(&b.m);
        {
            hold h(b.m.get_lock());
            int i = 0;
            b.m.for_each_channel_held([&](channel& ch) {
                if (c.start[size_t(i++)]) ch.set_flags(ch.get_flags() | channel::flag_selected);
            });
        }
        v->get_selection_display().anchor = id_of(c.anchor);
        b.m.clear_changed();
        list_bench::click_row(*v, c.row, c.buttons);
        EXPECT_EQ(b.selected(), c.selected) << c.what;
        EXPECT_EQ(v->get_selection_display().anchor, id_of(c.anchor_after)) << c.what;
        EXPECT_TRUE(b.m.is_changed()) << c.what;
    }
}

// Detaching reaches the menus and the name field: a naming in progress ends unstored, and no
// menu acts on the mixer that was.
TEST(MixerListViews, ClearMixerDetachesTheMenusAndEndsANamingUnstored) {
    list_bench b;
    mixer_groups_edit_view* groups = b.groups();
    mixer_channels_display_edit* channels = b.channels();
    groups->set_mixer(&b.m);
    channels->set_mixer(&b.m);
    groups->get_menu().run({mixer_groups_options::create, 0});
    const int32_t id = b.m.get_groups().get_last_id();
    mixer_group_text_edit& field = groups->get_name_field();
    ASSERT_TRUE(field.is_editing());
    for (char ch : std::string("abc")) {
        VstKeyCode k{ch, 0, 0};
        field.onKeyDown(k);
    }
    groups->clear_mixer();
    channels->clear_mixer();
    EXPECT_EQ(b.m.get_groups().find(id)->name, "group 1");
    EXPECT_FALSE(field.is_editing());
    EXPECT_EQ(field.get_mixer(), nullptr);
    EXPECT_EQ(groups->get_menu().get_mixer(), nullptr);
    EXPECT_EQ(channels->get_menu().get_mixer(), nullptr);
    EXPECT_TRUE(groups->get_display().read_rows().empty());
    EXPECT_EQ(groups->get_scroll_bar().info.end_position, 139);
    // set_mixer(nullptr), as the editor's event gives it, is the same detaching.
    groups->set_mixer(&b.m);
    static_cast<mixer_view_binding*>(groups)->set_mixer(nullptr);
    EXPECT_EQ(groups->get_menu().get_mixer(), nullptr);
}

} // namespace mixer_list_tests
