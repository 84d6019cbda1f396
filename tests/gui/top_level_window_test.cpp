// The headless top-level windows: made through the factory until a display's kind is
// installed, centred when no place is given, recording their sizes, and the desktop's doings
// (the close box, a destruction from outside) as the tests script them.
#include "gui/top_level_window.h"

#include <gtest/gtest.h>

namespace {

using platform::gui::headless_top_level;
using platform::gui::top_level_window;

TEST(HeadlessTopLevel, OpensCentredOrWhereToldAndRecordsItsSizes) {
    platform::gui::set_top_level_factory(nullptr);
    struct row {
        top_level_window::position at;
        top_level_window::position expected;
    };
    const row rows[] = {
        {{-1, -1}, {(headless_top_level::screen_width - 300) / 2, (headless_top_level::screen_height - 200) / 2}},
        {{40, 30}, {40, 30}},
        {{0, 0}, {0, 0}},
    };
    for (const row& r : rows) {
        std::unique_ptr<top_level_window> w = platform::gui::open_top_level("Title", 300, 200, r.at);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->native_handle(), nullptr);
        EXPECT_EQ(w->get_position(), r.expected);
        auto* headless = dynamic_cast<headless_top_level*>(w.get());
        ASSERT_NE(headless, nullptr);
        EXPECT_EQ(headless->title(), "Title");
        ASSERT_EQ(headless_top_level::open_windows().size(), 1u);
        w->set_content_size(400, 250);
        int32_t width = 0, height = 0;
        w->get_content_size(width, height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(400, 250));
        EXPECT_EQ(headless->sizes().size(), 2u);
        w->move_to({5, 6});
        EXPECT_EQ(w->get_position(), (top_level_window::position{5, 6}));
    }
    EXPECT_TRUE(headless_top_level::open_windows().empty());
}

TEST(HeadlessTopLevel, TheDesktopsDoingsReachThePoll) {
    auto w = std::make_unique<headless_top_level>("T", 100, 100, top_level_window::position{});
    EXPECT_EQ(w->poll(), top_level_window::state::shown);
    w->press_close_box();
    EXPECT_EQ(w->poll(), top_level_window::state::close_asked);
    w->destroy_from_outside();
    EXPECT_EQ(w->poll(), top_level_window::state::gone);
    EXPECT_EQ(w->poll(), top_level_window::state::gone);
}

} // namespace
