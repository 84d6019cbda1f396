#include "gui/draw_context.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using namespace platform::gui;

using pixel_set = std::set<std::pair<CCoord, CCoord>>;

constexpr CColor red{255, 0, 0, 255};
constexpr CColor green{0, 255, 0, 255};

// The pixels of the offscreen that are not its black background.
pixel_set drawn(const COffscreenContext& c) {
    pixel_set pixels;
    for (CCoord y = 0; y < c.getHeight(); ++y)
        for (CCoord x = 0; x < c.getWidth(); ++x)
            if (c.getPixel(x, y) != kBlackCColor) pixels.insert({x, y});
    return pixels;
}

pixel_set area(CCoord l, CCoord t, CCoord r, CCoord b) {
    pixel_set pixels;
    for (CCoord y = t; y < b; ++y)
        for (CCoord x = l; x < r; ++x) pixels.insert({x, y});
    return pixels;
}

pixel_set ring(CCoord l, CCoord t, CCoord r, CCoord b) {
    pixel_set pixels;
    for (const auto& p : area(l, t, r, b))
        if (p.first == l || p.first == r - 1 || p.second == t || p.second == b - 1) pixels.insert(p);
    return pixels;
}

struct canvas : ::testing::Test {
    COffscreenContext* c = new COffscreenContext(24, 24, kBlackCColor);
    void SetUp() override {
        c->setFrameColor(red);
        c->setFillColor(green);
    }
    void TearDown() override { c->forget(); }
};

TEST_F(canvas, RectanglesCoverExactlyTheirAreaOrEdge) {
    struct Case {
        CRect rect;
        CDrawStyle style;
        pixel_set expected;
    };
    const Case cases[] = {
        {{2, 3, 9, 7}, kDrawFilled, area(2, 3, 9, 7)},
        {{2, 3, 9, 7}, kDrawStroked, ring(2, 3, 9, 7)},
        {{4, 4, 5, 5}, kDrawStroked, area(4, 4, 5, 5)},
        {{4, 4, 6, 10}, kDrawStroked, area(4, 4, 6, 10)},
        {{20, 20, 30, 30}, kDrawFilled, area(20, 20, 24, 24)},  // cut by the surface
        {{-5, -5, 3, 3}, kDrawStroked, ring(-5, -5, 3, 3) /* trimmed below */},
        {{9, 7, 2, 3}, kDrawFilled, {}},  // inverted
        {{5, 5, 5, 9}, kDrawStroked, {}},
    };
    for (const Case& k : cases) {
        COffscreenContext o(24, 24);
        o.setFrameColor(red);
        o.setFillColor(green);
        o.drawRect(k.rect, k.style);
        pixel_set expected;
        for (const auto& p : k.expected)
            if (p.first >= 0 && p.second >= 0 && p.first < 24 && p.second < 24) expected.insert(p);
        EXPECT_EQ(drawn(o), expected) << k.rect.left << "," << k.rect.top << "," << k.rect.right << "," << k.rect.bottom;
    }
    c->drawRect({1, 1, 5, 5}, kDrawFilledAndStroked);
    EXPECT_EQ(c->getPixel(1, 1), red);
    EXPECT_EQ(c->getPixel(2, 2), green);
    EXPECT_EQ(c->getPixel(5, 5), kBlackCColor);
}

TEST_F(canvas, LinesCoverBothEndsOnPixelCentres) {
    struct Case {
        CPoint from, to;
        pixel_set expected;
    };
    const Case cases[] = {
        {{2, 5}, {8, 5}, area(2, 5, 9, 6)},
        {{6, 1}, {6, 4}, area(6, 1, 7, 5)},
        {{8, 5}, {2, 5}, area(2, 5, 9, 6)},
        {{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {{3, 3}, {3, 3}, {{3, 3}}},
    };
    for (const Case& k : cases) {
        COffscreenContext o(24, 24);
        o.setFrameColor(red);
        o.drawLine(k.from, k.to);
        EXPECT_EQ(drawn(o), k.expected) << k.from.x << "," << k.from.y << " to " << k.to.x << "," << k.to.y;
    }
    c->moveTo({0, 0});
    c->lineTo({3, 0});
    c->lineTo({3, 2});
    EXPECT_EQ(drawn(*c), (pixel_set{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}));
}

TEST_F(canvas, StrokedPolygonLacksItsClosingSegment) {
    const CPoint points[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    c->drawPolygon(points, 4, kDrawStroked);
    pixel_set expected = area(2, 2, 11, 3);
    for (const auto& p : area(10, 2, 11, 11)) expected.insert(p);
    for (const auto& p : area(2, 10, 11, 11)) expected.insert(p);
    EXPECT_EQ(drawn(*c), expected);  // the left edge from (2, 10) back to (2, 2) is missing

    COffscreenContext filled(24, 24);
    filled.setFillColor(green);
    filled.drawPolygon(points, 4, kDrawFilled);
    EXPECT_EQ(drawn(filled), area(2, 2, 10, 10));

    COffscreenContext polyline(24, 24);
    polyline.setFrameColor(red);
    polyline.drawLines(points, 4);
    EXPECT_EQ(drawn(polyline), expected);
}

TEST_F(canvas, OutlinedCircleIsSymmetric) {
    for (CCoord size : {5, 8, 11, 16}) {
        COffscreenContext o(24, 24);
        o.setFrameColor(red);
        o.drawEllipse({2, 2, 2 + size, 2 + size});
        const pixel_set pixels = drawn(o);
        ASSERT_FALSE(pixels.empty());
        for (const auto& [x, y] : pixels) {
            const CCoord mx = 2 + (2 + size - 1) - x;
            const CCoord my = 2 + (2 + size - 1) - y;
            EXPECT_TRUE(pixels.count({mx, y})) << size << ": " << x << "," << y;
            EXPECT_TRUE(pixels.count({x, my})) << size << ": " << x << "," << y;
            EXPECT_TRUE(pixels.count({2 + (y - 2), 2 + (x - 2)})) << size << ": " << x << "," << y;
            EXPECT_TRUE(CRect(2, 2, 2 + size, 2 + size).pointInside({x, y}));
        }
        // The outline reaches all four sides of its rectangle.
        EXPECT_TRUE(pixels.count({2, 2 + size / 2}));
        EXPECT_TRUE(pixels.count({2 + size - 1, 2 + size / 2}));
        EXPECT_FALSE(pixels.count({2 + size / 2, 2 + size / 2}));
    }
}

TEST_F(canvas, PointsAndOffset) {
    c->drawPoint({3, 4}, red);
    c->setOffset({10, 10});
    c->drawPoint({3, 4}, green);
    c->drawRect({0, 0, 2, 1}, kDrawFilled);
    EXPECT_EQ(drawn(*c), (pixel_set{{3, 4}, {13, 14}, {10, 10}, {11, 10}}));
    EXPECT_EQ(c->getPixel(13, 14), green);
}

TEST_F(canvas, ClipSetterAddsTheOffsetAndNestedClipsRestoreInReverse) {
    CRect clip;
    EXPECT_EQ(c->getClipRect(clip), CRect(0, 0, 24, 24));
    c->setOffset({5, 6});
    c->setClipRect({0, 0, 4, 4});
    EXPECT_EQ(c->getClipRect(clip), CRect(5, 6, 9, 10));

    // What a clip scope does: save, narrow, draw, put back in caller coordinates.
    CRect outer;
    c->getClipRect(outer);
    c->setClipRect(intersection({2, 2, 10, 10}, CRect(outer).offset(-5, -6)));
    CRect inner;
    c->getClipRect(inner);
    EXPECT_EQ(inner, CRect(7, 8, 9, 10));
    c->setClipRect(intersection({30, 30, 40, 40}, CRect(inner).offset(-5, -6)));  // wholly outside
    CRect empty;
    EXPECT_TRUE(c->getClipRect(empty).isEmpty());
    c->fillRect({-100, -100, 100, 100});
    EXPECT_TRUE(drawn(*c).empty());
    c->setClipRect(CRect(inner).offset(-5, -6));
    c->fillRect({-100, -100, 100, 100});
    EXPECT_EQ(drawn(*c), area(7, 8, 9, 10));
    c->setClipRect(CRect(outer).offset(-5, -6));
    EXPECT_EQ(c->getClipRect(clip), outer);
    c->fillRect({-100, -100, 100, 100});
    EXPECT_EQ(drawn(*c), area(5, 6, 9, 10));
}

TEST_F(canvas, HugeCoordinatesDrawOnlyInsideTheSurface) {
    constexpr CCoord big = INT64_MAX / 2;
    c->fillRect({-big, -big, big, big});
    EXPECT_EQ(drawn(*c).size(), 24u * 24u);
    COffscreenContext o(24, 24);
    o.setFrameColor(red);
    o.setOffset({INT64_MAX, INT64_MIN});
    o.drawLine({INT64_MAX, 0}, {-5, 7});
    o.drawRect({-big, 3, big, 4});
    o.drawEllipse({-big, -big, big, big});
    const CPoint points[] = {{INT64_MIN, INT64_MAX}, {0, 0}, {INT64_MAX, INT64_MIN}};
    o.setOffset({0, 0});
    o.drawPolygon(points, 3, kDrawFilledAndStroked);
    o.drawString("text", {-big, -big, big, big});
    SUCCEED();
}

TEST(OffscreenTest, PixelsReadUnpremultipliedAndWithoutMemoryAsOpaqueBlack) {
    COffscreenContext o(4, 4, CColor{10, 20, 30, 255});
    EXPECT_EQ(o.getPixel(0, 0), (CColor{10, 20, 30, 255}));
    o.setFillColor({200, 100, 50, 128});
    COffscreenContext t(4, 4, kTransparentCColor);
    t.setFillColor({200, 100, 50, 128});
    t.fillRect({0, 0, 1, 1});
    const CColor c = t.getPixel(0, 0);
    EXPECT_EQ(c.alpha, 128);
    EXPECT_NEAR(c.red, 200, 1);
    EXPECT_NEAR(c.green, 100, 1);
    EXPECT_NEAR(c.blue, 50, 1);
    EXPECT_EQ(t.getPixel(1, 1), kTransparentCColor);
    EXPECT_EQ(t.getPixel(4, 0), kBlackCColor);
    EXPECT_EQ(t.getPixel(-1, 0), kBlackCColor);

    for (const auto& [w, h] : std::vector<std::pair<CCoord, CCoord>>{{0, 5}, {5, -1}, {16385, 1}, {INT64_MAX, 2}}) {
        COffscreenContext none(w, h);
        EXPECT_FALSE(none.hasPixels());
        EXPECT_EQ(none.getPixel(0, 0), kBlackCColor);
        none.fillRect({0, 0, 10, 10});
        EXPECT_EQ(none.getStringWidth("abc"), 0);
        EXPECT_FALSE(none.savePNG("/nonexistent/never.png"));
    }
}

TEST(OffscreenTest, CopiesOneToOneIntoARectangle) {
    COffscreenContext source(6, 6, kTransparentCColor);
    for (CCoord y = 0; y < 6; ++y)
        for (CCoord x = 0; x < 6; ++x) source.drawPoint({x, y}, CColor{uint8_t(x * 10), uint8_t(y * 10), 7, 255});
    COffscreenContext dest(10, 10, CColor{1, 2, 3, 255});
    dest.setClipRect({0, 0, 10, 5});
    source.copyFrom(&dest, {4, 2, 9, 9}, {1, 1});
    for (CCoord y = 0; y < 10; ++y)
        for (CCoord x = 0; x < 10; ++x) {
            const bool inside = x >= 4 && x < 9 && y >= 2 && y < 5;
            const CColor expected = inside ? CColor{uint8_t((x - 3) * 10), uint8_t((y - 1) * 10), 7, 255} : CColor{1, 2, 3, 255};
            EXPECT_EQ(dest.getPixel(x, y), expected) << x << "," << y;
        }
    source.copyFrom(nullptr, {0, 0, 5, 5});
}

} // namespace
