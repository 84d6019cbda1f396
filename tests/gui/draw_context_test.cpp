#include "gui/draw_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gui/bitmap.h"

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

// ---- the direct pixel paths against cairo's own ----
// A clip of two parts that together cover the surface sends every operation through cairo;
// without it, fills and copies write the pixels themselves. Both must leave the same bytes.

// Varied premultiplied pixels, the same in every context of the size.
void fill_varied(COffscreenContext& c) {
    cairo_surface_t* s = c.surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (CCoord y = 0; y < c.getHeight(); ++y)
        for (CCoord x = 0; x < c.getWidth(); ++x) {
            const uint32_t a = uint32_t(x * 7 + y * 13) & 0xFF;
            const uint32_t word = (a << 24) | ((uint32_t(x * 3) % (a + 1)) << 16) | ((uint32_t(y * 5) % (a + 1)) << 8) |
                                  (uint32_t(x + y) % (a + 1));
            std::memcpy(data + size_t(y) * size_t(stride) + size_t(x) * 4, &word, 4);
        }
    cairo_surface_mark_dirty(s);
}

class through_cairo {
public:
    explicit through_cairo(CDrawContext& c) : c_(c) {
        const CRect all = c.surfaceRect();
        const CRect halves[2] = {CRect(all.left, all.top, all.right, all.bottom / 2),
                                 CRect(all.left, all.bottom / 2, all.right, all.bottom)};
        c_.push_region_clip(halves, 2);
    }
    ~through_cairo() { c_.pop_region_clip(); }

private:
    CDrawContext& c_;
};

// The number of bytes that differ.
size_t differing_bytes(const COffscreenContext& a, const COffscreenContext& b) {
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const unsigned char* pa = cairo_image_surface_get_data(a.surface());
    const unsigned char* pb = cairo_image_surface_get_data(b.surface());
    const size_t n = size_t(cairo_image_surface_get_stride(a.surface())) * size_t(a.getHeight());
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += pa[i] != pb[i] ? 1 : 0;
    return count;
}

// Draws the same into a context written directly and into one through cairo.
template <class Draw>
size_t direct_against_cairo(CCoord w, CCoord h, Draw&& draw) {
    COffscreenContext direct(w, h), reference(w, h);
    fill_varied(direct);
    fill_varied(reference);
    EXPECT_TRUE(direct.plain_clip());
    draw(direct);
    {
        through_cairo slow(reference);
        EXPECT_FALSE(reference.plain_clip());
        draw(reference);
    }
    EXPECT_TRUE(reference.plain_clip());
    return differing_bytes(direct, reference);
}

TEST(DirectPixelsTest, FillsOfEveryColourAndAlphaMatchCairos) {
    // Each pixel of a row takes four fills of other alphas over the varied ground.
    EXPECT_EQ(direct_against_cairo(256, 64,
                                   [](CDrawContext& c) {
                                       for (int a = 0; a < 256; ++a)
                                           for (CCoord x = 0; x < 256; ++x) {
                                               c.setFillColor(CColor{uint8_t(x), uint8_t(255 - x),
                                                                     uint8_t((x * 37) & 0xFF), uint8_t(a)});
                                               c.fillRect(CRect(x, a % 64, x + 1, a % 64 + 1));
                                           }
                                   }),
              0u);
}

TEST(DirectPixelsTest, ShapesUnderClipAndOffsetMatchCairos) {
    const CColor translucent{200, 40, 90, 120};
    const CColor opaque{10, 220, 30, 255};
    EXPECT_EQ(direct_against_cairo(40, 30,
                                   [&](CDrawContext& c) {
                                       c.setOffset(CPoint(3, -2));
                                       c.setClipRect(CRect(1, 1, 30, 25));
                                       for (const CColor& colour : {translucent, opaque}) {
                                           c.setFillColor(colour);
                                           c.setFrameColor(colour);
                                           // Overlapping parts of one fill take the colour once.
                                           const CRect parts[] = {{0, 0, 12, 12}, {6, 6, 20, 14}, {6, 6, 20, 14},
                                                                  {-10, -10, 2, 40}, {15, 3, 15, 20}};
                                           c.fillRects(parts, std::size(parts));
                                           // Here overlaps blend twice.
                                           c.fillEachRect(parts, std::size(parts));
                                           c.drawRect(CRect(2, 20, 26, 21));  // one row: top and bottom edges
                                           c.drawRect(CRect(4, 4, 28, 28), kDrawFilledAndStroked);
                                           c.drawPoint(CPoint(5, 5), colour);
                                           c.drawPoint(CPoint(100, 5), colour);
                                       }
                                       // Many at once, past the small buffer.
                                       std::vector<CRect> dots;
                                       for (CCoord i = 0; i < 600; ++i) dots.push_back(CRect(i % 37, i / 37, i % 37 + 1, i / 37 + 2));
                                       c.setFillColor(translucent);
                                       c.fillRects(dots.data(), dots.size());
                                   }),
              0u);
}

TEST(DirectPixelsTest, OverlappingTranslucentPartsOfOneFillBlendOnce) {
    COffscreenContext c(4, 1, kBlackCColor);
    c.setFillColor(CColor{255, 255, 255, 128});
    const CRect parts[] = {{0, 0, 3, 1}, {1, 0, 4, 1}};
    c.fillRects(parts, 2);
    EXPECT_EQ(c.getPixel(0, 0), c.getPixel(1, 0));
    EXPECT_EQ(c.getPixel(1, 0), c.getPixel(3, 0));
    COffscreenContext each(4, 1, kBlackCColor);
    each.setFillColor(CColor{255, 255, 255, 128});
    each.fillEachRect(parts, 2);
    EXPECT_EQ(each.getPixel(0, 0), c.getPixel(0, 0));
    EXPECT_NE(each.getPixel(1, 0), each.getPixel(0, 0));
    EXPECT_EQ(each.getPixel(3, 0), each.getPixel(0, 0));
}

TEST(DirectPixelsTest, BitmapAndOffscreenCopiesMatchCairos) {
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < 20; ++y)
        for (CCoord x = 0; x < 24; ++x)
            pixels.push_back(CColor{uint8_t(x * 10), uint8_t(y * 12), uint8_t(x * y), uint8_t((x * 11 + y * 17) & 0xFF)});
    pixels[5] = CColor{1, 2, 3, 255};
    auto* bitmap = new CBitmap(1, 1);
    ASSERT_TRUE(bitmap->loadFromPixels(24, 20, pixels.data()));
    COffscreenContext picture(12, 10, CColor{0, 0, 0, 0});
    fill_varied(picture);
    const auto draw_all = [&](CDrawContext& c) {
        c.setOffset(CPoint(-1, 2));
        c.setClipRect(CRect(0, 0, 28, 22));
        for (const bool no_alpha : {false, true}) {
            bitmap->setNoAlpha(no_alpha);
            bitmap->draw(&c, CRect(-3, -3, 30, 30), CPoint(2, 1));
            bitmap->draw(&c, CRect(5, 5, 9, 9));
            bitmap->setTransparentColor(CColor{1, 2, 3, 255});
            bitmap->drawTransparent(&c, CRect(1, 1, 20, 20), CPoint(0, 0));
            bitmap->setTransparentColor(kTransparentCColor);
        }
        bitmap->drawAlphaBlend(&c, CRect(0, 0, 10, 10), CPoint(), 77);
        picture.copyFrom(&c, CRect(10, 4, 40, 40), CPoint(1, 2));
    };
    EXPECT_EQ(direct_against_cairo(32, 26, draw_all), 0u);
    bitmap->forget();
}

// Shapes drawn once onto transparent pixels and blended at another place give the pixels of
// drawing them there: what a kept picture of opaque strokes relies on; so does laying their
// solid pixels over without blending.
TEST(DirectPixelsTest, OpaqueStrokesKeptInAPictureBlendToTheStrokedPixels) {
    for (const CCoord size : {6, 21, 40, 64})
        for (const CPoint at : {CPoint(0, 0), CPoint(7, 3), CPoint(-5, 12), CPoint(50, 50)}) {
            COffscreenContext in_place(90, 90), blended(90, 90);
            fill_varied(in_place);
            fill_varied(blended);
            const CColor outer{255, 0, 0, 255}, inner{240, 180, 60, 255};
            const CCoord half = size / 2, quarter = size / 4;
            for (COffscreenContext* c : {&in_place}) {
                c->setClipRect(CRect(2, 2, 80, 85));
                c->setFrameColor(outer);
                c->drawEllipse(CRect(at.x, at.y, at.x + size, at.y + size));
                c->setFrameColor(inner);
                c->drawEllipse(CRect(at.x + half - quarter, at.y + half - quarter, at.x + half + quarter,
                                     at.y + half + quarter));
            }
            COffscreenContext picture(size, size, kTransparentCColor);
            picture.setFrameColor(outer);
            picture.drawEllipse(CRect(0, 0, size, size));
            picture.setFrameColor(inner);
            picture.drawEllipse(CRect(half - quarter, half - quarter, half + quarter, half + quarter));
            blended.setClipRect(CRect(2, 2, 80, 85));
            picture.drawOver(&blended, CRect(at.x, at.y, at.x + size, at.y + size));
            EXPECT_EQ(differing_bytes(in_place, blended), 0u) << size << " at " << at.x << "," << at.y;
            // Without blending arithmetic: the same bytes, here and (under a region clip) through cairo.
            for (const bool slow : {false, true}) {
                COffscreenContext solid(90, 90);
                fill_varied(solid);
                solid.setClipRect(CRect(2, 2, 80, 85));
                if (slow) {
                    through_cairo cairo_way(solid);
                    picture.drawSolidOver(&solid, CRect(at.x, at.y, at.x + size, at.y + size));
                } else {
                    picture.drawSolidOver(&solid, CRect(at.x, at.y, at.x + size, at.y + size));
                }
                EXPECT_EQ(differing_bytes(in_place, solid), 0u) << size << " at " << at.x << "," << at.y << " " << slow;
            }
        }
}

// The raw pixels of a context, as words.
std::vector<uint32_t> words_of(const COffscreenContext& c) {
    cairo_surface_flush(c.surface());
    const unsigned char* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    std::vector<uint32_t> out;
    for (CCoord y = 0; y < c.getHeight(); ++y)
        for (CCoord x = 0; x < c.getWidth(); ++x) {
            uint32_t word;
            std::memcpy(&word, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            out.push_back(word);
        }
    return out;
}

// A caller's own runs of pixels, blended with the fills' arithmetic, against cairo filling the
// same runs: every alpha, runs of one to nine pixels (the four-pixel steps and what is left).
TEST(DirectPixelsTest, OwnRunsBlendAsCairosFills) {
    COffscreenContext reference(45, 64);
    fill_varied(reference);
    std::vector<uint32_t> own = words_of(reference);
    {
        through_cairo slow(reference);
        for (int a = 0; a < 256; ++a) {
            const CColor colour{uint8_t(a * 7), uint8_t(255 - a), uint8_t((a * 37) & 0xFF), uint8_t(a)};
            const CCoord y = a % 64, length = 1 + a % 9, left = (a / 64) * 10;
            reference.setFillColor(colour);
            reference.fillRect(CRect(left, y, left + length, y + 1));
            uint32_t* run = own.data() + size_t(y) * 45 + size_t(left);
            if (a == 255) std::fill_n(run, length, fill_pixel(colour));
            else if (a != 0) blend_pixels(run, size_t(length), fill_pixel(colour));
        }
    }
    EXPECT_EQ(own, words_of(reference));
    // Strided: columns of one to nine pixels, one column per alpha.
    COffscreenContext down(256, 12);
    fill_varied(down);
    own = words_of(down);
    {
        through_cairo slow(down);
        for (int a = 1; a < 255; ++a) {
            const CColor colour{uint8_t(255 - a), uint8_t(a * 3), uint8_t(a), uint8_t(a)};
            const CCoord top = a % 3, length = 1 + a % 9;
            down.setFillColor(colour);
            down.fillRect(CRect(a, top, a + 1, top + length));
            blend_pixels(own.data() + size_t(top) * 256 + size_t(a), size_t(length), fill_pixel(colour), 256);
        }
    }
    EXPECT_EQ(own, words_of(down));
}

// A picture kept on its side written into columns, against the pixels placed one by one:
// repeated and missing rows, under an offset, a clip, and a clip of several parts; columns taking
// one row in runs of one to thirteen (the four-pixel stores and what is left), and kept rows
// whose length leaves rows over after steps of four.
TEST(DirectPixelsTest, SidewaysPicturesLandInTheirColumns) {
    const struct {
        const char* what;
        CCoord length, count;
        std::vector<CCoord> rows;
        CCoord width;  // of the context
    } cases[] = {
        {"short runs", 9, 5, {0, 1, 1, 1, 2, -1, 3, 4, 4, 5, 0}, 20},
        {"long runs", 11, 6,
         [] {
             std::vector<CCoord> rows;
             const CCoord runs[][2] = {{0, 1}, {1, 9}, {2, 1}, {3, 9}, {-1, 2}, {4, 4}, {0, 13}, {5, 5}, {7, 6},
                                       {2, 3}, {1, 7}, {3, 2}, {4, 8}, {5, 12}};
             for (const auto& r : runs) rows.insert(rows.end(), std::size_t(r[1]), r[0]);
             return rows;
         }(),
         90},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const CCoord length = k.length, count = k.count;
        const std::vector<CCoord>& rows = k.rows;
        std::vector<uint32_t> kept;
        for (CCoord r = 0; r < count; ++r)
            for (CCoord j = 0; j < length; ++j)
                kept.push_back(0xFF000000u | uint32_t(r * 40 + j * 3) << 8 | uint32_t(j));
        for (const bool several : {false, true}) {
            SCOPED_TRACE(several ? "a clip of several parts" : "a plain clip");
            const CCoord w = k.width;
            COffscreenContext c(w, 16);
            fill_varied(c);
            std::vector<uint32_t> expected = words_of(c);
            const CPoint offset(3, 2);
            const CRect clip(0, -1, w - 11, 12);  // caller's: surface x 3..w - 8, y 1..14
            const CRect dest(-1, 0, -1 + CCoord(rows.size()), 13);
            for (CCoord i = 0; i < CCoord(rows.size()); ++i)
                for (CCoord j = 0; j < 13; ++j) {
                    const CCoord x = dest.left + i + offset.x, y = dest.top + j + offset.y;
                    if (rows[size_t(i)] < 0 || rows[size_t(i)] >= count || j >= length) continue;
                    if (x < 3 || x >= w - 8 || y < 1 || y >= 14) continue;
                    expected[size_t(y) * size_t(w) + size_t(x)] =
                        kept[size_t(rows[size_t(i)]) * size_t(length) + size_t(j)];
                }
            c.setOffset(offset);
            c.setClipRect(clip);
            if (several) {
                const CRect parts[] = {CRect(3, 1, w - 8, 5), CRect(3, 5, w - 8, 14)};
                c.push_region_clip(parts, 2);
            }
            draw_sideways(&c, dest, kept.data(), length, count, rows.data());
            if (several) c.pop_region_clip();
            EXPECT_EQ(words_of(c), expected);
        }
    }
}

// Runs whose pixels each blend a fill pixel of their own, against cairo filling each pixel with
// its colour: every alpha (no alpha leaving the pixel, full alpha replacing it), runs of one to
// thirteen pixels.
TEST(DirectPixelsTest, RunsOfTheirOwnFillPixelsBlendAsCairosFills) {
    COffscreenContext reference(14, 40);
    fill_varied(reference);
    std::vector<uint32_t> own = words_of(reference);
    {
        through_cairo slow(reference);
        int a = 0;
        for (CCoord y = 0; y < 40 && a < 256; ++y) {
            const CCoord length = 1 + y % 13;
            std::vector<uint32_t> sources;
            for (CCoord x = 0; x < length; ++x, a = (a + 1) % 256) {
                const CColor colour{uint8_t(a * 5), uint8_t(255 - a), uint8_t((a * 29) & 0xFF), uint8_t(a)};
                reference.setFillColor(colour);
                reference.fillRect(CRect(x, y, x + 1, y + 1));
                sources.push_back(a == 0 ? 0 : fill_pixel(colour));
            }
            blend_each_pixel(own.data() + size_t(y) * 14, sources.data(), sources.size());
        }
    }
    EXPECT_EQ(own, words_of(reference));
}

// Many parts copied in one go leave the bytes of copying each in turn through cairo: parts
// inside, cut by the picture's edges, the clip and the surface, reading from outside the picture,
// overlapping (the later wins), empty, and under an offset.
TEST(DirectPixelsTest, CopiesOfManyPartsInOneGoMatchCairosOneByOne) {
    COffscreenContext picture(14, 9, kTransparentCColor);
    fill_varied(picture);
    const CRect dests[] = {{0, 0, 5, 3},     {3, 2, 12, 6},   {20, 20, 40, 30}, {-4, -3, 3, 2},
                           {8, 1, 8, 9},     {10, 10, 31, 25}, {2, 2, 9, 5},    {25, 0, 60, 40}};
    const CPoint sources[] = {{0, 0}, {2, 1}, {0, 0}, {-2, 3}, {1, 1}, {5, 4}, {9, 6}, {-20, -3}};
    static_assert(std::size(dests) == std::size(sources));
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped);
        const auto copy_all = [&](CDrawContext& c, bool each) {
            c.setOffset(CPoint(2, -1));
            if (clipped) c.setClipRect(CRect(1, 1, 24, 19));
            if (each)
                for (std::size_t i = 0; i < std::size(dests); ++i) picture.copyFrom(&c, dests[i], sources[i]);
            else
                picture.copyParts(&c, dests, sources, std::size(dests));
        };
        COffscreenContext together(30, 22), reference(30, 22);
        fill_varied(together);
        fill_varied(reference);
        copy_all(together, false);
        {
            through_cairo slow(reference);
            copy_all(reference, true);
        }
        EXPECT_EQ(differing_bytes(together, reference), 0u);
        // Under a region clip copyParts takes cairo's way too.
        COffscreenContext slow_too(30, 22);
        fill_varied(slow_too);
        {
            through_cairo slow(slow_too);
            copy_all(slow_too, false);
        }
        EXPECT_EQ(differing_bytes(slow_too, reference), 0u);
    }
}

TEST(OffscreenTest, OpaqueOnlyWhenEveryPixelIs) {
    const struct {
        const char* name;
        CColor colour;
        bool opaque;
    } cases[] = {
        {"an opaque colour", CColor{10, 200, 30, 255}, true},
        {"alpha 254", CColor{10, 200, 30, 254}, false},
        {"transparent", kTransparentCColor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One pixel in the last row and column, put in place, decides.
        COffscreenContext picture(7, 5, kBlackCColor);
        EXPECT_TRUE(picture.isOpaque());
        COffscreenContext pixel(1, 1, c.colour);
        pixel.copyFrom(&picture, CRect(6, 4, 7, 5));
        EXPECT_EQ(picture.isOpaque(), c.opaque);
    }
    EXPECT_FALSE(COffscreenContext(0, 5).isOpaque());
}

} // namespace
