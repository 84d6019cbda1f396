#include "gui/bitmap_recorder.h"

#include <gtest/gtest.h>

#include <thread>

#include "gui/bitmap.h"

namespace {

using namespace platform::gui;

struct bitmap_ref {
    CBitmap* b;
    bitmap_ref(CCoord w, CCoord h) : b(new CBitmap(w, h)) {}
    ~bitmap_ref() { b->forget(); }
};

TEST(BitmapRecorder, ReportsEachBitmapDrawnOnceWithItsSizeWhateverTheDraw) {
    bitmap_ref plain(4, 3), keyed(5, 2), blended(6, 1), unused(7, 7);
    keyed.b->setTransparentColor(CColor{255, 0, 255, 255});
    COffscreenContext context(20, 20);
    bitmap_recorder recorder;
    plain.b->draw(&context, CRect(0, 0, 4, 3));
    keyed.b->drawTransparent(&context, CRect(0, 0, 5, 2));
    blended.b->drawAlphaBlend(&context, CRect(0, 0, 6, 1), CPoint(), 0); // even when nothing shows
    plain.b->draw(&context, CRect(10, 10, 14, 13));
    ASSERT_EQ(recorder.bitmaps().size(), 3u);
    const struct {
        const CBitmap* bitmap;
        CCoord width, height;
    } expected[] = {{plain.b, 4, 3}, {keyed.b, 5, 2}, {blended.b, 6, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.bitmaps()[i].bitmap, expected[i].bitmap) << i;
        EXPECT_EQ(recorder.bitmaps()[i].width, expected[i].width) << i;
        EXPECT_EQ(recorder.bitmaps()[i].height, expected[i].height) << i;
    }
    EXPECT_FALSE(recorder.saw(unused.b));
}

TEST(BitmapRecorder, AnOffscreenCopyIsNotABitmapButWhatWasDrawnIntoItIs) {
    bitmap_ref picture(8, 8);
    COffscreenContext screen(20, 20);
    bitmap_recorder recorder;
    COffscreenContext own(10, 10);
    picture.b->draw(&own, CRect(0, 0, 8, 8));
    own.copyFrom(&screen, CRect(0, 0, 10, 10));
    ASSERT_EQ(recorder.bitmaps().size(), 1u);
    EXPECT_EQ(recorder.bitmaps()[0].bitmap, picture.b);
}

TEST(BitmapRecorder, NestsAndRecordsOnlyItsOwnThreadWhileInstalled) {
    bitmap_ref before(1, 1), outer_only(2, 2), inner_only(3, 3), elsewhere(5, 5);
    COffscreenContext context(10, 10);
    before.b->draw(&context, CRect(0, 0, 1, 1));
    bitmap_recorder outer;
    {
        bitmap_recorder inner;
        inner_only.b->draw(&context, CRect(0, 0, 3, 3));
        std::thread([&] {
            COffscreenContext other(10, 10);
            elsewhere.b->draw(&other, CRect(0, 0, 5, 5));
        }).join();
        ASSERT_EQ(inner.bitmaps().size(), 1u);
        EXPECT_TRUE(inner.saw(inner_only.b));
    }
    outer_only.b->draw(&context, CRect(0, 0, 2, 2));
    ASSERT_EQ(outer.bitmaps().size(), 1u);
    EXPECT_TRUE(outer.saw(outer_only.b));
    EXPECT_FALSE(outer.saw(before.b));
    EXPECT_FALSE(outer.saw(elsewhere.b));
}

} // namespace
