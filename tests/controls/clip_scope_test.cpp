// The clip scope, read back from offscreens drawn under a container's drawing offset.
#include "controls/clip_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using VST::Controls::clip_scope;
using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CRect;

constexpr CColor red{255, 0, 0, 255};
constexpr CColor black{0, 0, 0, 255};

// A 40 x 40 surface drawn by a view at offset (5, 5), clipped to its 30 x 30 area.
struct surface {
    COffscreenContext context{40, 40, black};
    surface() {
        context.setOffset({5, 5});
        context.setClipRect(CRect(0, 0, 30, 30));
        context.setFillColor(red);
    }
    CRect clip() const {
        CRect c;
        return context.getClipRect(c);
    }
    // Fills everything it may and counts the red pixels.
    int paint_all() {
        context.fillRect(CRect(-100, -100, 100, 100));
        int red_pixels = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) red_pixels += context.getPixel(x, y) == red;
        return red_pixels;
    }
};

TEST(ClipScope, ARectangleOutsideTheClipDrawsNothingAndTheClipReturns) {
    surface s;
    const CRect before = s.clip();
    {
        clip_scope scope(&s.context, CRect(50, 50, 60, 60));
        EXPECT_EQ(s.paint_all(), 0);
        EXPECT_EQ(scope.saved(), CRect(0, 0, 30, 30));
    }
    EXPECT_EQ(s.clip(), before);
    EXPECT_EQ(s.paint_all(), 30 * 30);
}

TEST(ClipScope, NestedScopesNarrowAndRestoreInReverseOrder) {
    surface s;
    {
        clip_scope outer(&s.context, CRect(10, 10, 40, 40));  // narrowed to 20 x 20
        EXPECT_EQ(s.clip(), CRect(15, 15, 35, 35));
        {
            clip_scope inner(&s.context, CRect(0, 0, 15, 12));
            EXPECT_EQ(s.clip(), CRect(15, 15, 20, 17));
            EXPECT_EQ(s.paint_all(), 5 * 2);
        }
        EXPECT_EQ(s.clip(), CRect(15, 15, 35, 35));
    }
    EXPECT_EQ(s.clip(), CRect(5, 5, 35, 35));
}

TEST(ClipScope, RestoresWhatTheGuardedCodeChangedAndWhenLeftByAnException) {
    surface s;
    {
        clip_scope scope(&s.context);
        EXPECT_EQ(s.clip(), CRect(5, 5, 35, 35));  // unchanged
        s.context.setClipRect(CRect(-5, -5, 35, 35));
    }
    EXPECT_EQ(s.clip(), CRect(5, 5, 35, 35));
    try {
        clip_scope scope(&s.context, CRect(1, 1, 2, 2));
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(s.clip(), CRect(5, 5, 35, 35));
}

} // namespace
