// The mixer's row of channel strips as its constructor builds it, a member that fails to build,
// and its layout: strips side by side, 382 pixels open and 63 folded, from 4 - the scroll
// position, the range ending at the content width or the row's width - 6, never below a page.
#include "editor/mixer/channel_edit_view.h"

#include <gtest/gtest.h>

#include "gui/bitmap.h"

namespace channel_row_tests {

using namespace VST::quendel;
using platform::gui::CPoint;
using platform::gui::CRect;

// A strip that is open or folded as told.
class fake_strip : public channel_strip {
public:
    explicit fake_strip(bool open) : channel_strip(CRect(0, 0, 10, 408)), open_(open) {}
    bool effect_panel_open() const override { return open_; }

private:
    bool open_;
};

struct row_bench {
    row_bench() {
        ground = new platform::gui::CBitmap(893, 646);
        bar.rect = CRect(6, 409, 892, 418);
        bar.background = ground;
        bar.background_offset = CPoint(6, 630);
    }
    ~row_bench() { ground->forget(); }
    channel_edit_view* make(CRect rect = CRect(1, 0, 572, 418)) {
        return new channel_edit_view(rect, ground, CPoint(6, 221), 0, parameters, bar, nullptr);
    }

    platform::gui::CBitmap* ground;
    channel_strip_parameters parameters;
    channel_scroll_bar_setup bar;
};

TEST(ChannelEditView, TheConstructorBuildsTheControlTheContextAndAHorizontalBar) {
    row_bench b;
    channel_edit_view* row = b.make();
    EXPECT_EQ(row->getTag(), 0);
    EXPECT_EQ(row->getListener(), nullptr);
    EXPECT_EQ(row->get_context().owner, row);
    EXPECT_TRUE(row->get_strips().empty());
    EXPECT_TRUE(row->cursors_at_head());
    EXPECT_EQ(row->get_context().parameters.strip_rect, CRect(0, 0, 63, 408));
    VST::Controls::dynamic_slider& bar = row->get_scroll_bar();
    EXPECT_EQ(bar.getTag(), 1);
    EXPECT_EQ(bar.getParentView(), row);
    EXPECT_TRUE(bar.is_horizontal());
    EXPECT_EQ((std::array<int64_t, 4>{bar.info.first_position, bar.info.end_position, bar.info.positions_per_page,
                                      bar.info.position}),
              (std::array<int64_t, 4>{0, 571, 571, 0}));
    EXPECT_EQ((std::array<int32_t, 2>{bar.cap_width, bar.cap_height}), (std::array<int32_t, 2>{7, 9}));
    EXPECT_EQ(bar.bitmap_offsets[1], CPoint(425, 1));
    row->forget();
}

TEST(ChannelEditView, AMemberThatFailsLeavesNothingBehind) {
    row_bench b;
    for (const view_member m : {view_member::child_context, view_member::scroll_bar, view_member::state}) {
        SCOPED_TRACE(int(m));
        failing_view_member = m;
        EXPECT_THROW(b.make(), err::runtime_error);
    }
    b.make()->forget();
}

TEST(ChannelEditView, StripsStandSideBySideAndTheRangeFollowsTheirWidths) {
    const struct {
        const char* what;
        std::vector<bool> open;
        int64_t position;  // asked for after the first layout
        int64_t content, asked_end, end, kept_position;
        std::vector<platform::gui::CCoord> lefts;
    } rows[] = {
        {"no strips: the row's own width, nothing scrolls", {}, 100, 1, 565, 571, 0, {}},
        {"two open and one folded", {true, true, false}, 0, 828, 828, 828, 0, {4, 386, 768}},
        {"scrolled by 100", {true, true, false}, 100, 828, 828, 828, 100, {-96, 286, 668}},
        {"scrolled past the end", {true, true, false}, 1000, 828, 828, 828, 257, {-253, 129, 511}},
        {"ten folded", std::vector<bool>(10, false), 0, 631, 631, 631, 0, {4, 67, 130, 193, 256, 319, 382, 445, 508, 571}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        row_bench b;
        channel_edit_view* row = b.make();
        for (const bool open : r.open) row->get_strips().push_back(channel_strip_holder(new fake_strip(open)));
        row->relayout();
        VST::Controls::slider_info& info = row->get_scroll_bar().info;
        info.set_position(r.position);
        row->relayout();
        EXPECT_EQ(row->content_width(), r.content);
        EXPECT_EQ(row->get_layout_end(), r.asked_end);
        EXPECT_EQ(info.end_position, r.end);
        EXPECT_EQ(info.position, r.kept_position);
        std::vector<platform::gui::CCoord> lefts;
        for (const channel_strip& s : row->get_strips()) {
            lefts.push_back(s.getViewSize().left);
            EXPECT_EQ(s.getViewSize().width(), s.layout_width());
            EXPECT_EQ(s.getViewSize().height(), 408);
        }
        EXPECT_EQ(lefts, r.lefts);
        row->forget();
    }
}

} // namespace channel_row_tests

// ---- the row on a real mixer -------------------------------------------------------------------

#include "controls/automation_controls.h"
#include "strip_row_fixture.h"

namespace channel_row_mixer_tests {

using namespace strip_test;
constexpr int32_t hidden_flag = 1 << 6;

TEST(ChannelEditView, AHiddenChannelHasNoStripAndComesBackInMixerOrder) {
    strip_row_fixture f;
    const int32_t bus = f.add_bus();
    f.add_custom();
    f.show();
    const std::vector<int32_t> all = f.strip_ids();
    EXPECT_EQ(all, f.channel_ids());
    f.find(bus)->set_flag_bits(hidden_flag, true);
    f.mixer().set_changed();
    f.driver.idle();
    std::vector<int32_t> without = all;
    without.erase(std::find(without.begin(), without.end(), bus));
    EXPECT_EQ(f.strip_ids(), without);
    EXPECT_FALSE(f.mixer().is_changed());
    f.find(bus)->set_flag_bits(hidden_flag, false);
    f.mixer().set_changed();
    f.driver.idle();
    EXPECT_EQ(f.strip_ids(), all);
}

TEST(ChannelEditView, AnOpenedPanelWidensItsStripAndMovesTheOnesToItsRight) {
    strip_row_fixture f;
    f.add_bus();
    f.show();
    ASSERT_GE(f.strip_ids().size(), 3u);
    std::vector<platform::gui::CCoord> before;
    for (std::size_t i = 0; i < 3; ++i) before.push_back(f.strip(i)->getViewSize().left);
    f.turn(0, channel_edit::tag_panel, 1.0f);
    EXPECT_EQ(f.strip(0)->getViewSize().width(), 382);
    EXPECT_EQ(f.strip(1)->getViewSize().left, before[1] + 319);
    EXPECT_EQ(f.strip(2)->getViewSize().left, before[2] + 319);
    // The bit lives in the channel: a rebuild keeps the panel open.
    f.show();
    EXPECT_EQ(f.strip(0)->getViewSize().width(), 382);
    // Content narrower than the view: the range still spans the view's width - 6.
    f.turn(0, channel_edit::tag_panel, 0.0f);
    EXPECT_EQ(f.row->get_scroll_bar().info.end_position, 566);
}

TEST(ChannelEditView, ClicksSelectStripsAsPlainShiftAndCommandClicksDo) {
    using platform::gui::kControl;
    using platform::gui::kLButton;
    using platform::gui::kShift;
    struct click {
        std::size_t strip;
        int32_t modifiers;
    };
    const struct {
        const char* what;
        std::vector<std::size_t> selected_first;
        std::vector<click> clicks;
        std::vector<std::size_t> selected;
    } rows[] = {
        {"Command toggles one strip", {0}, {{2, kControl}}, {0, 2}},
        {"Command twice: off again", {}, {{2, kControl}, {2, kControl}}, {}},
        {"Shift without anchor: only it", {0, 1}, {{2, kShift}}, {2}},
        {"Shift after a click: the range in list order", {}, {{3, 0}, {1, kShift}}, {1, 2, 3}},
        {"Shift on the anchor adds nothing", {}, {{1, 0}, {1, kShift}}, {1}},
        {"a plain click with two selected: only it", {0, 3}, {{2, 0}}, {2}},
        {"a plain click on the only selected strip: deselected on release", {}, {{1, 0}, {1, 0}}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        strip_row_fixture f;
        f.add_bus();
        f.add_custom();
        f.show();
        ASSERT_GE(f.strip_ids().size(), 4u);
        for (std::size_t i : r.selected_first) f.strip(i)->set_selected(true);
        for (const click& c : r.clicks) f.click(f.free_point(c.strip), kLButton | c.modifiers);
        std::vector<int32_t> want;
        for (std::size_t i : r.selected) want.push_back(f.strip(i)->get_channel_id());
        std::sort(want.begin(), want.end());
        std::vector<int32_t> got = f.selected_ids();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_FALSE(f.listener.of(0x10022).empty());
    }
}

TEST(ChannelEditView, AStripDraggedOntoAnotherStaysSelected) {
    strip_row_fixture f;
    f.add_bus();
    f.show();
    const int32_t dragged = f.strip(1)->get_channel_id();
    f.strip(1)->set_selected(true);
    const CPoint from = f.free_point(1);
    const CPoint onto = f.free_point(2);
    f.driver.drag({from, CPoint(from.x + 20, from.y), CPoint(onto.x + 10, onto.y)});
    EXPECT_EQ(f.selected_ids(), std::vector<int32_t>{dragged});
    EXPECT_EQ(f.strip_ids()[2], dragged);
}

TEST(ChannelEditView, DraggingAStripReordersTheMixersChannels) {
    const struct {
        const char* what;
        std::size_t dragged;
        platform::gui::CCoord to_x;  // the release point, row coordinates
        std::vector<std::size_t> order;  // old places in the new order
    } rows[] = {
        {"left of all strips: its channel first", 2, -30, {2, 0, 1, 3}},
        {"right of all strips: last", 1, 500, {0, 2, 3, 1}},
        {"onto the strip right of the next: after it", 0, 4 + 63 * 2 + 30, {1, 2, 0, 3}},
        {"the end strip released beyond itself: nothing moves", 3, 500, {0, 1, 2, 3}},
        {"never leaving the strip: nothing moves", 1, 4 + 63 + 40, {0, 1, 2, 3}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        strip_row_fixture f(routing_test::outputs(1, 0, false));
        f.add_bus();
        f.add_custom();
        f.show();
        const std::vector<int32_t> before = f.channel_ids();
        ASSERT_EQ(before.size(), 4u);
        const CPoint from = f.free_point(r.dragged);
        f.listener.messages.clear();
        f.driver.drag({from, CPoint(from.x + 5, from.y), CPoint(r.to_x, from.y)});
        std::vector<int32_t> want;
        for (std::size_t i : r.order) want.push_back(before[i]);
        EXPECT_EQ(f.channel_ids(), want);
        EXPECT_EQ(f.strip_ids(), want);
        EXPECT_EQ(!f.listener.of(0x10029).empty(), want != before);
        EXPECT_EQ(f.row->get_drop_before(), nullptr);
        EXPECT_EQ(f.row->get_drop_after(), nullptr);
        EXPECT_FALSE(f.row->is_reorder_armed());
    }
}

TEST(ChannelEditView, AStripDragHeldLeftOfTheRowScrollsAPixelEvery5ms) {
    strip_row_fixture f;
    for (int i = 0; i < 10; ++i) f.add_bus();
    f.show();
    VST::Controls::slider_info& info = f.row->get_scroll_bar().info;
    info.set_position(200);
    f.row->relayout();
    f.driver.idle();
    const CPoint from = f.free_point(4);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(-10, from.y, platform::gui::kLButton);
    f.driver.advance_ms(52);
    f.driver.idle();
    EXPECT_EQ(info.position, 190);
    f.driver.advance_ms(3);
    f.driver.idle();
    EXPECT_EQ(info.position, 190) << "5 ms since the last step: not yet";
    f.driver.advance_ms(1);
    f.driver.idle();
    EXPECT_EQ(info.position, 189);
    f.driver.mouse_up(-10, from.y);
    f.driver.advance_ms(50);
    f.driver.idle();
    EXPECT_EQ(info.position, 189);
}

TEST(ChannelEditView, TheWheelScrollsTheChainOverAnOpenPanelAndTheRowElsewhere) {
    strip_row_fixture f;
    for (int i = 0; i < 10; ++i) f.add_bus();
    f.show();
    VST::Controls::slider_info& info = f.row->get_scroll_bar().info;
    info.set_position(100);
    f.row->relayout();
    const CPoint on_strip = f.free_point(3);
    EXPECT_TRUE(f.driver.wheel(on_strip.x, on_strip.y, 1.5f));
    EXPECT_EQ(info.position, 100 - 13);
    EXPECT_TRUE(f.driver.wheel(on_strip.x, on_strip.y, -1.0f));
    EXPECT_EQ(info.position, 100 - 13 + 9);
    // Over the effect column of an open panel, the column takes the wheel.
    info.set_position(0);
    f.turn(0, channel_edit::tag_panel, 1.0f);
    const CRect fx = f.strip(0)->get_effects()->getViewSize();
    EXPECT_TRUE(f.driver.wheel(fx.left + 20, fx.top + 100, 1.0f));
    EXPECT_EQ(info.position, 0);
}

TEST(ChannelEditView, ARebuildWhileAStripHoldsTheMouseLeavesNoPointerBehind) {
    strip_row_fixture f;
    f.add_bus();
    f.show();
    const CRect fader = f.strip(1)->control(channel_edit::tag_fader)->getViewSize();
    f.driver.mouse_down(fader.left + 5, fader.top + 20);
    // The channel list changes and the editor rebuilds while the press goes on.
    f.mixer().remove_unused_buses({});
    f.row->set_mixer(&f.mixer());
    EXPECT_TRUE(f.row->cursors_at_head());
    f.driver.mouse_move(fader.left + 5, fader.top + 30, platform::gui::kLButton);
    f.driver.mouse_up(fader.left + 5, fader.top + 30);
    f.driver.idle();
    f.row->set_mixer(nullptr);
    EXPECT_TRUE(f.row->get_strips().empty());
}

TEST(ChannelEditView, TheStripMessagesReachTheEngineAndTheEditor) {
    strip_row_fixture f;
    const int32_t id = f.first_of(channel::kind_layer);
    const int32_t bus = f.add_bus();
    f.show();
    channel_edit* s = f.strip_of(id);
    VST::quendel::channel_edit_listener& l = s->get_listener();
    // 0x10031: the channel takes the value.
    dsp::sampler::automation_item item;
    item.target_type = dsp::sampler::automation_item::target_mixer_parameter;
    item.address = id;
    item.parameter = 3;
    item.maximum = 1.0f;
    item.value = 1.0f;
    l.message(0x10031, &item);
    EXPECT_EQ(f.find(id)->get_pan(), 100.0f);
    // 0x10030: an automation request reaches the project's container (a MIDI learn of the pan).
    dsp::sampler::automation_item learn = item;
    learn.kind = dsp::sampler::automation_container::learn_midi;
    l.message(0x10030, &learn);
    EXPECT_TRUE(f.engine.find_automation_learn(item, dsp::sampler::automation_item::kind_any));
    // 0x1004D: the sends take their colours again.
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(f.mixer().get_lock());
        dsp::sampler::smoothed_volume& send = f.find_held(id)->get_send(0);
        send.target_id = bus;
        send.flags |= dsp::sampler::smoothed_volume::off;
    }
    l.message(0x1004D, nullptr);
    EXPECT_EQ(dynamic_cast<VST::quendel::automation_param_display*>(s->control(26))->font_color, send_off_colour);
    // 0x1004F: the chain is bound again, its scroll clamped, and the editor told.
    f.find(id)->get_chain().add_module(effect_test::x_filter());
    f.listener.messages.clear();
    l.message(0x1004F, nullptr);
    EXPECT_EQ(s->get_effects()->get_views().views().size(), 1u);
    EXPECT_EQ(f.message_ids(), std::vector<int32_t>{0x10029});
    // Unknown ids do nothing.
    f.listener.messages.clear();
    EXPECT_EQ(l.message(0x10099, nullptr), 0);
    EXPECT_TRUE(f.listener.messages.empty());
}

} // namespace channel_row_mixer_tests
