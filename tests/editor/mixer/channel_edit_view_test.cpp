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
