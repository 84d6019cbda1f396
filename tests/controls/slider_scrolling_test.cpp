// The playback follower: rate conversions (a rate of 0 or less is refused and keeps the last
// good one), the start time from the toolkit's clock, and the view it tells to update.
#include "controls/slider_scrolling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/view.h"
#include "gui_driver.h"

namespace {

using VST::quendel::audio_scrolling;

TEST(audio_scrolling, SampleRateConversionsRefuseRatesOfZeroOrLess) {
    audio_scrolling follower(nullptr, nullptr);
    ASSERT_TRUE(follower.set_sample_rate(48000.0));
    EXPECT_DOUBLE_EQ(follower.frames_per_ms, 48.0);
    EXPECT_DOUBLE_EQ(follower.ms_per_frame, 1000.0 / 48000.0);
    for (double bad : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(follower.set_sample_rate(bad)) << bad;
        EXPECT_EQ(follower.sample_rate, 48000.0) << bad;
        EXPECT_DOUBLE_EQ(follower.frames_per_ms, 48.0) << bad;
        EXPECT_DOUBLE_EQ(follower.ms_per_frame, 1000.0 / 48000.0) << bad;
    }
}

TEST(audio_scrolling, StartStopFollowAndTheViewToUpdate) {
    gui_test::fake_clock clock(-5); // the clock's 32-bit time may be negative
    auto* view = new platform::gui::CView(platform::gui::CRect(0, 0, 10, 10));
    audio_scrolling follower(nullptr, view);
    EXPECT_FALSE(follower.active);
    EXPECT_TRUE(follower.follow);
    follower.play_position = 1234.0;
    follower.start();
    EXPECT_TRUE(follower.active);
    EXPECT_EQ(follower.play_position, 0.0);
    EXPECT_EQ(follower.start_time, -5);
    follower.stop();
    EXPECT_FALSE(follower.active);
    follower.disable_follow();
    EXPECT_FALSE(follower.follow);
    follower.enable_follow();
    EXPECT_TRUE(follower.follow);
    view->setDirty(false);
    follower.update_view();
    EXPECT_TRUE(view->isDirty());
    view->forget();
}

} // namespace
