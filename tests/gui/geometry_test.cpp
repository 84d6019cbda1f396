#include "gui/geometry.h"

#include <gtest/gtest.h>

#include "gui/reference_counter.h"

namespace {

using namespace platform::gui;

TEST(CRectTest, IntersectionCollapsesEmptyResultsToZeroWidthOrHeight) {
    struct Case {
        CRect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},      // overlap
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},          // inside
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}},    // touching edge: zero width
        {{0, 0, 10, 10}, {20, 0, 30, 10}, {20, 0, 20, 10}},    // right of it: right moved to left
        {{0, 0, 10, 10}, {0, 20, 10, 30}, {0, 20, 10, 20}},    // below: bottom raised to top
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 20, 20}},  // beyond both
        {{0, 0, 10, 10}, {-30, -30, -20, -20}, {0, 0, 0, 0}},  // before both
        {{5, 5, 2, 2}, {0, 0, 10, 10}, {5, 5, 5, 5}},          // an inverted input
    };
    for (const Case& c : cases) {
        const CRect r = intersection(c.a, c.b);
        EXPECT_EQ(r, c.expected) << c.a.left << "," << c.a.top << " with " << c.b.left << "," << c.b.top;
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
    }
}

TEST(CRectTest, OffsetInsetAndSize) {
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.width(), 20);
    EXPECT_EQ(r.height(), 40);
    EXPECT_EQ(CRect(r).offset(-15, 5), CRect(-5, 25, 15, 65));
    EXPECT_EQ(CRect(r).inset(2, 3), CRect(12, 23, 28, 57));
    EXPECT_EQ(CRect(r).moveTo(0, 0), CRect(0, 0, 20, 40));
    EXPECT_TRUE(CRect(5, 5, 5, 9).isEmpty());
    EXPECT_TRUE(CRect(5, 9, 6, 2).isEmpty());
    const ERect e{1, 2, 3, 4};  // top, left, bottom, right
    EXPECT_EQ(CRect(e), CRect(2, 1, 4, 3));
}

TEST(CRectTest, PointInsideAtTheEdges) {
    const CRect r(10, 20, 30, 40);
    struct Case {
        CPoint p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},  {{29, 39}, true},  {{30, 20}, false}, {{10, 40}, false},
        {{9, 25}, false},  {{15, 19}, false}, {{29, 20}, true},  {{10, 39}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(r.pointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(CRect(5, 5, 5, 5).pointInside({5, 5}));
}

TEST(CColorTest, EqualityComparesAllFourBytes) {
    struct Case {
        CColor a, b;
        bool equal;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, true},   {{1, 2, 3, 4}, {0, 2, 3, 4}, false},
        {{1, 2, 3, 4}, {1, 0, 3, 4}, false},  {{1, 2, 3, 4}, {1, 2, 0, 4}, false},
        {{1, 2, 3, 4}, {1, 2, 3, 0}, false},  {kTransparentCColor, kBlackCColor, false},
        {kWhiteCColor, {255, 255, 255, 255}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(CBaseObjectTest, LastForgetDeletesOnce) {
    static int destroyed = 0;
    struct counted : CBaseObject {
        ~counted() override { ++destroyed; }
    };
    destroyed = 0;
    auto* object = new counted;
    EXPECT_EQ(object->getNbReference(), 1);
    object->remember();
    object->remember();
    object->forget();
    object->forget();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getNbReference(), 1);
    object->forget();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
