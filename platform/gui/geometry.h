#pragma once
// Points, rectangles and colours of the editor toolkit, and the small constants that views
// and controls share (text alignment, mouse buttons, mouse results, cursors).
//
// Pixel rules, the same for every drawing operation:
// - A rectangle (l, t, r, b) covers the columns l .. r-1 and the rows t .. b-1, whether it is
//   filled or framed; a framed one is the one-pixel ring just inside that area.
// - One-pixel strokes (lines, polylines, polygon outlines, ellipses) run through pixel
//   centres: the point (x, y) is the pixel in column x and row y, and a line covers both of
//   its end points.
// - Strings sit in their rectangle with the baseline at
//   top + (height + ascent - descent) / 2, rounded down.
#include <algorithm>
#include <cstdint>

#include "vst/vst_interface.h"

namespace platform::gui {

using CCoord = int64_t;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}

    constexpr CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    constexpr explicit CRect(const ERect& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    // No pixel inside: zero or negative width or height.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    constexpr CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    // The left and top edges are inside, the right and bottom ones are not.
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // Narrows this rectangle to the overlap with r. An empty overlap keeps zero width or
    // height at the near edge, never an inverted rectangle.
    constexpr CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::min(right, r.right);
        bottom = std::min(bottom, r.bottom);
        if (bottom < top) bottom = top;
        if (right < left) right = left;
        return *this;
    }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

constexpr CRect intersection(CRect a, const CRect& b) { return a.bound(b); }

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    // Compares the four bytes.
    friend constexpr bool operator==(const CColor&, const CColor&) = default;
};

inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kTransparentCColor{0, 0, 0, 0};

// Horizontal text alignment.
enum CHoriTxtAlign : int32_t { kLeftText = 0, kCenterText = 1, kRightText = 2 };

// Font style word: plain, or bold (alert titles).
enum CTxtFace : int32_t { kNormalFace = 0, kBoldFace = 1 };

// Drawing style of rectangles, polygons and ellipses.
enum CDrawStyle : int32_t { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

// The button word of mouse events: buttons and modifier keys.
enum CButton : int32_t {
    kLButton = 0x2,
    kMButton = 0x4,
    kRButton = 0x8,
    kShift = 0x10,
    kCommand = 0x20,
    kAlt = 0x40,
    kControl = 0x80,
    kDoubleClick = 0x400,
};

enum CMouseEventResult : int32_t {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CCursorType : int32_t {
    kCursorDefault = 0,
    kCursorHSize = 1,
    kCursorVSize = 2,
    kCursorSizeAll = 3,
};

} // namespace platform::gui
