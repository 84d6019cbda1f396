// The scroll frame of the mapping lists: the range against the content's height, wheel steps,
// the auto-scroll of a drag held near an edge on the fake clock, the jump to the last rows, the
// scroll bar taking the press where both would, and the offscreen made once.
#include "editor/mapping/mapping_list_frame.h"

#include <gtest/gtest.h>

#include "mapping_list_fixture.h"

namespace mapping_list_test {

TEST(MappingListFrame, AShortListCannotScroll) {
    list_fixture f;
    f.add_section("one");
    f.frame->set_layer(f.layer);
    const VST::Controls::slider_info& info = f.frame->scroll_bar.info;
    EXPECT_EQ(info.end_position, list_fixture::frame_rect.height());
    f.driver.wheel(100, 100, -3.0f);
    EXPECT_EQ(info.position, 0);
    f.scroller().set_auto_scroll(mapping_list_scroller::down);
    f.driver.advance_ms(500);
    f.driver.idle();
    EXPECT_EQ(info.position, 0);
    f.scroller().set_auto_scroll(mapping_list_scroller::none);
    f.driver.click(list_fixture::frame_rect.left + 302, 500);
    EXPECT_EQ(info.position, 0) << "a press on the bar's track";
}

TEST(MappingListFrame, WheelAutoScrollAndTheEndOfALongList) {
    list_fixture f;
    for (int i = 0; i < 100; ++i) f.add_section("s" + std::to_string(i));
    f.frame->set_layer(f.layer);
    const VST::Controls::slider_info& info = f.frame->scroll_bar.info;
    const int32_t height = f.list->get_content_height();
    EXPECT_EQ(info.end_position, height);

    f.frame->scroll_to_end();
    EXPECT_EQ(info.position, height - f.list->getViewSize().height());
    f.driver.render();
    EXPECT_EQ(f.content().scroll_offset, info.position);
    const mapping_row last = f.row_of("s99");
    EXPECT_LE(last.rect.bottom, f.list->getViewSize().bottom);
    EXPECT_GT(last.rect.top, f.list->getViewSize().bottom - 40) << "the last row at the bottom";

    const struct {
        float distance;
        int64_t moved;
    } wheels[] = {{1.0f, -14}, {0.5f, -7}, {-2.0f, 28}};
    f.frame->scroll_bar.info.set_position(700);
    for (const auto& w : wheels) {
        SCOPED_TRACE(w.distance);
        const int64_t before = info.position;
        f.driver.wheel(100, 100, w.distance);
        EXPECT_EQ(info.position - before, w.moved);
    }

    // A drag held 10 pixels below the top: 200 pixels a second upward until the top.
    f.frame->scroll_bar.info.set_position(500);
    f.scroller().frame_drag(*f.frame, mapping_list_part::drag::enter, nullptr, nullptr,
                            CPoint(100, list_fixture::frame_rect.top + 10));
    EXPECT_EQ(f.scroller().auto_direction, mapping_list_scroller::up);
    f.driver.advance_ms(1000);
    f.driver.idle();
    EXPECT_EQ(info.position, 300);
    f.driver.advance_ms(1);
    f.driver.idle();
    EXPECT_EQ(info.position, 300) << "nothing before 5 ms more";
    f.driver.advance_ms(2000);
    f.driver.idle();
    EXPECT_EQ(info.position, 0);
    f.frame->scroll_bar.info.set_position(500);
    f.scroller().frame_drag(*f.frame, mapping_list_part::drag::move, nullptr, nullptr,
                            CPoint(100, list_fixture::frame_rect.top + 300));
    EXPECT_EQ(f.scroller().auto_direction, mapping_list_scroller::none);
    f.driver.advance_ms(1000);
    f.driver.idle();
    EXPECT_EQ(info.position, 500) << "stopped in the middle";
    f.scroller().frame_drag(*f.frame, mapping_list_part::drag::move, nullptr, nullptr,
                            CPoint(100, list_fixture::frame_rect.bottom - 5));
    f.driver.advance_ms(100);
    f.driver.idle();
    EXPECT_EQ(info.position, 520) << "downward near the bottom";
    f.scroller().frame_drag(*f.frame, mapping_list_part::drag::leave, nullptr, nullptr, CPoint());
    EXPECT_EQ(f.scroller().auto_direction, mapping_list_scroller::none);
}

TEST(MappingListFrame, ThePressGoesToTheBarWhereTheListWouldTakeItToo) {
    // The list reaches under the bar.
    list_fixture f(list_kind::sections, true, list_fixture::frame_rect, CRect(0, 0, 307, 544));
    for (int i = 0; i < 100; ++i) f.add_section("s" + std::to_string(i));
    f.frame->set_layer(f.layer);
    f.driver.render();
    EXPECT_TRUE(f.list->hitTest(CPoint(302, 500)));
    f.driver.click(list_fixture::frame_rect.left + 302, list_fixture::frame_rect.top + 500);
    EXPECT_GT(f.frame->scroll_bar.info.position, 0) << "the bar paged down";
    EXPECT_TRUE(f.listener.log.empty()) << "the list heard nothing";
    f.driver.render();
    f.driver.render();
    EXPECT_EQ(f.scroller().offscreens_made(), 1u);
}

} // namespace mapping_list_test
