#include "gui/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <emmintrin.h>
#include <pixman.h>

#include "gui/fonts.h"
#include "gui/text.h"

namespace platform::gui {

namespace {

constexpr CCoord coordinate_limit = CCoord(1) << 22;

CCoord clamp_coordinate(CCoord value) { return std::clamp(value, -coordinate_limit, coordinate_limit); }

CCoord add_saturated(CCoord a, CCoord b) {
    CCoord sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<CCoord>::max() : std::numeric_limits<CCoord>::min();
    return sum;
}

CRect shifted(const CRect& r, const CPoint& by) {
    return CRect(add_saturated(r.left, by.x), add_saturated(r.top, by.y), add_saturated(r.right, by.x),
                 add_saturated(r.bottom, by.y));
}

// The surface pixels a source of source_size placed for dest_rect and src_offset reaches in
// the context (limited to the rectangle, the source, the clip and the surface), and where the
// source's origin lands.
CRect landing(const CDrawContext& context, const CPoint& source_size, const CRect& dest_rect,
              const CPoint& src_offset, CCoord& origin_x, CCoord& origin_y) {
    CRect dest = shifted(dest_rect, context.getOffset());
    // Where the whole source lands: reading stays inside it.
    origin_x = add_saturated(dest.left, src_offset.x == std::numeric_limits<CCoord>::min()
                                            ? std::numeric_limits<CCoord>::max()
                                            : -src_offset.x);
    origin_y = add_saturated(dest.top, src_offset.y == std::numeric_limits<CCoord>::min()
                                           ? std::numeric_limits<CCoord>::max()
                                           : -src_offset.y);
    const CRect placed(origin_x, origin_y, add_saturated(origin_x, source_size.x), add_saturated(origin_y, source_size.y));
    CRect clip;
    context.getClipRect(clip);
    return dest.bound(placed).bound(clip).bound(context.surfaceRect());
}

void set_colour(cairo_t* cr, const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// ---- direct pixel paths ----
// Plain fills and 1:1 copies under a rectangular clip are the same pixman operations cairo
// would make for them; made here they skip cairo's per-call set-up (state, clip, pattern,
// path), which costs more than the pixels of a small part.

const cairo_user_data_key_t pixman_image_key{};

void release_pixman_image(void* image) { pixman_image_unref(static_cast<pixman_image_t*>(image)); }

// The pixman image over an image surface's pixels, made once and kept with the surface.
pixman_image_t* pixman_image_of(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    if (void* kept = cairo_surface_get_user_data(surface, &pixman_image_key)) return static_cast<pixman_image_t*>(kept);
    pixman_format_code_t format;
    switch (cairo_image_surface_get_format(surface)) {
    case CAIRO_FORMAT_ARGB32: format = PIXMAN_a8r8g8b8; break;
    case CAIRO_FORMAT_RGB24: format = PIXMAN_x8r8g8b8; break;
    default: return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return nullptr;
    pixman_image_t* image = pixman_image_create_bits(format, cairo_image_surface_get_width(surface),
                                                     cairo_image_surface_get_height(surface),
                                                     reinterpret_cast<uint32_t*>(data),
                                                     cairo_image_surface_get_stride(surface));
    if (!image) return nullptr;
    if (cairo_surface_set_user_data(surface, &pixman_image_key, image, release_pixman_image) != CAIRO_STATUS_SUCCESS) {
        pixman_image_unref(image);
        return nullptr;
    }
    return image;
}

// The colour as cairo hands it to pixman: premultiplied, each channel rounded to 16 bits.
pixman_color_t pixman_colour_of(const CColor& c) {
    const double alpha = c.alpha / 255.0;
    const auto channel = [](double d) { return uint16_t(d * 65535.0 + 0.5); };
    return pixman_color_t{channel(c.red / 255.0 * alpha), channel(c.green / 255.0 * alpha),
                          channel(c.blue / 255.0 * alpha), channel(alpha)};
}

// OVER of premultiplied pixels as pixman computes it, four at a time: each channel of d times
// (255 - alpha) / 255 rounded its way, plus the source, saturated. The inverse alphas come per
// 16-bit lane, for the low two pixels and the high two.
inline __m128i over_lanes(__m128i d, __m128i inverse_lo, __m128i inverse_hi, __m128i source) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i by257 = _mm_set1_epi16(0x101);
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lo, inverse_lo), half), by257);
    hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(hi, inverse_hi), half), by257);
    return _mm_adds_epu8(_mm_packus_epi16(lo, hi), source);
}

// OVER of one premultiplied pixel over the rows of a box. Spelt out here because pixman's own
// call costs more than the few pixels of a thin box.
void blend_box(pixman_image_t* image, const pixman_box32_t& box, uint32_t source) {
    uint8_t* const data = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
    const ptrdiff_t stride = pixman_image_get_stride(image);
    const __m128i inverse = _mm_set1_epi16(int16_t(255 - (source >> 24)));
    const __m128i add = _mm_set1_epi32(int32_t(source));
    const int32_t width = box.x2 - box.x1;
    const auto blend4 = [&](__m128i d) { return over_lanes(d, inverse, inverse, add); };
    for (int32_t y = box.y1; y < box.y2; ++y) {
        uint8_t* p = data + ptrdiff_t(y) * stride + ptrdiff_t(box.x1) * 4;
        int32_t x = 0;
        // Four pixels at a time: (t * 257) >> 16 equals (t + (t >> 8)) >> 8 for every t here.
        for (; x + 4 <= width; x += 4, p += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                             blend4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        // The last one to three in the low lanes, so that no pixel blends twice.
        const int32_t rest = width - x;
        if (rest == 0) continue;
        uint64_t low = 0;
        uint32_t one = 0, third = 0;
        if (rest == 1) {
            std::memcpy(&one, p, 4);
            low = one;
        } else {
            std::memcpy(&low, p, 8);
        }
        if (rest == 3) std::memcpy(&third, p + 8, 4);
        const __m128i v = blend4(_mm_set_epi64x(int64_t(third), int64_t(low)));
        low = uint64_t(_mm_cvtsi128_si64(v));
        if (rest == 1) {
            one = uint32_t(low);
            std::memcpy(p, &one, 4);
        } else {
            std::memcpy(p, &low, 8);
        }
        if (rest == 3) {
            third = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
            std::memcpy(p + 8, &third, 4);
        }
    }
}

// Opaque: the pixel in place of what is there.
void fill_box(pixman_image_t* image, const pixman_box32_t& box, uint32_t pixel) {
    uint8_t* const data = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
    const ptrdiff_t stride = pixman_image_get_stride(image);
    const size_t width = size_t(box.x2 - box.x1);
    for (int32_t y = box.y1; y < box.y2; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride) + box.x1, width, pixel);
}

// The solid colour's pixel as pixman makes it from the 16-bit colour.
uint32_t pixel_of(const pixman_color_t& c) {
    return (uint32_t(c.alpha >> 8) << 24) | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) |
           uint32_t(c.blue >> 8);
}

// Before pixels change behind cairo's back: what cairo holds of the surface is let go; after,
// cairo learns that the rectangle changed.
void begin_direct(cairo_surface_t* surface) { cairo_surface_flush(surface); }
void end_direct(cairo_surface_t* surface, const CRect& changed) {
    cairo_surface_mark_dirty_rectangle(surface, int(changed.left), int(changed.top), int(changed.width()),
                                       int(changed.height()));
}

// Room for count items: the caller's array on the stack when they fit, else its buffer (kept
// for the thread, so a long run allocates once).
template <class T, size_t N>
T* room_for(size_t count, T (&on_stack)[N], std::vector<T>& many) {
    if (count <= N) return on_stack;
    many.resize(count);
    return many.data();
}

} // namespace

bool CDrawContext::push_region_clip(const CRect* parts, size_t count) {
    if (!cr_) return false;
    cairo_save(cr_);
    cairo_new_path(cr_);
    for (size_t i = 0; i < count; ++i)
        cairo_rectangle(cr_, double(parts[i].left), double(parts[i].top), double(parts[i].width()),
                        double(parts[i].height()));
    cairo_clip(cr_);
    ++region_clips_;
    return true;
}

void CDrawContext::pop_region_clip() {
    if (!cr_ || region_clips_ == 0) return;
    --region_clips_;
    cairo_restore(cr_);
}

bool CDrawContext::fill_direct(const CRect* rects, size_t count, const CColor& colour, bool each) {
    if (region_clips_ != 0) return false;
    pixman_image_t* target = pixman_image_of(surface_);
    if (!target) return false;
    // Blending is spelt out for 32-bit pixels with alpha only; other surfaces go through cairo.
    if (colour.alpha != 255 && pixman_image_get_format(target) != PIXMAN_a8r8g8b8) return false;
    const CRect area = intersection(clip_, surfaceRect());
    if (area.isEmpty() || colour.alpha == 0) return true;
    // A few on the stack; a long run (dotted lines, a zone map's fades) in a buffer kept for
    // the thread.
    pixman_box32_t on_stack[16];
    thread_local std::vector<pixman_box32_t> many;
    pixman_box32_t* boxes = room_for(count, on_stack, many);
    size_t n = 0;
    CRect changed;
    for (size_t i = 0; i < count; ++i) {
        const CRect a = intersection(rects[i], area);
        if (a.isEmpty()) continue;
        boxes[n++] = pixman_box32_t{int32_t(a.left), int32_t(a.top), int32_t(a.right), int32_t(a.bottom)};
        changed = n == 1 ? a
                         : CRect(std::min(changed.left, a.left), std::min(changed.top, a.top),
                                 std::max(changed.right, a.right), std::max(changed.bottom, a.bottom));
    }
    if (n == 0) return true;
    const pixman_color_t c = pixman_colour_of(colour);
    const uint32_t pixel = pixel_of(c);
    begin_direct(surface_);
    if (colour.alpha == 255) {
        // Opaque: the pixel replaces what is there, however the boxes overlap.
        for (size_t i = 0; i < n; ++i) fill_box(target, boxes[i], pixel);
    } else {
        // One fill covers each pixel once, however its rectangles overlap: their union.
        pixman_region32_t region;
        int m = int(n);
        const pixman_box32_t* merged = boxes;
        const bool joined = !each && n > 1 && pixman_region32_init_rects(&region, boxes, int(n));
        if (joined) merged = pixman_region32_rectangles(&region, &m);
        if (each || n == 1 || joined) {
            pixman_image_t* solid = nullptr;
            for (int i = 0; i < m; ++i) {
                const pixman_box32_t& b = merged[i];
                const int64_t pixels = int64_t(b.x2 - b.x1) * int64_t(b.y2 - b.y1);
                // Wide boxes go to pixman's own vector code; thin ones are cheaper here.
                if (pixels < 1024 || (!solid && !(solid = pixman_image_create_solid_fill(&c)))) {
                    blend_box(target, b, pixel);
                    continue;
                }
                pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, b.x1, b.y1, b.x2 - b.x1,
                                         b.y2 - b.y1);
            }
            if (solid) pixman_image_unref(solid);
        }
        if (!each && n > 1) pixman_region32_fini(&region);
    }
    end_direct(surface_, changed);
    return true;
}

// Limits drawing to the clip (and an optional further rectangle, both in surface
// coordinates); nothing is drawn when that is empty.
class CDrawContext::operation {
public:
    operation(const CDrawContext& context, const CRect* limit = nullptr) : cr_(context.cr_) {
        CRect area = intersection(context.clip_, context.surfaceRect());
        if (limit) area.bound(*limit);
        if (!cr_ || area.isEmpty()) {
            cr_ = nullptr;
            return;
        }
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, double(area.left), double(area.top), double(area.width()), double(area.height()));
        cairo_clip(cr_);
        area_ = area;
    }
    ~operation() {
        if (cr_) cairo_restore(cr_);
    }
    operation(const operation&) = delete;
    operation& operator=(const operation&) = delete;

    explicit operator bool() const { return cr_ != nullptr; }
    const CRect& area() const { return area_; }

private:
    cairo_t* cr_;
    CRect area_;
};

CDrawContext::CDrawContext(cairo_surface_t* surface) { attach(surface); }

void CDrawContext::attach(cairo_surface_t* surface) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    surface_ = cairo_surface_reference(surface);
    cr_ = cairo_create(surface_);
    width_ = cairo_image_surface_get_width(surface_);
    height_ = cairo_image_surface_get_height(surface_);
    clip_ = surfaceRect();
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, 1.0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_font_options(cr_, text_font_options());
}

CDrawContext::~CDrawContext() {
    if (font_face_) cairo_font_face_destroy(font_face_);
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

void CDrawContext::setFont(const std::string& name, CCoord size, int32_t style) {
    if (font_face_ && (name != font_name_ || style != font_style_)) {
        cairo_font_face_destroy(font_face_);
        font_face_ = nullptr;
    }
    font_name_ = name;
    font_size_ = std::clamp<CCoord>(size, 1, 1000);
    font_style_ = style;
}

void CDrawContext::select_font() {
    if (!font_face_) font_face_ = font_face_for(font_name_, font_style_);
    cairo_set_font_face(cr_, font_face_);
    cairo_set_font_size(cr_, double(font_size_));
}

void CDrawContext::lineTo(const CPoint& point) {
    drawLine(pen_, point);
    pen_ = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
    const CPoint points[2] = {from, to};
    stroke_path(points, 2, false);
}

void CDrawContext::drawLines(const CPoint* points, size_t count) { stroke_path(points, count, false); }

void CDrawContext::stroke_path(const CPoint* points, size_t count, bool closed) {
    if (!points || count == 0) return;
    // cairo draws no cap for a path of one spot: such a path is its single pixel.
    if (std::all_of(points, points + count, [&](const CPoint& p) { return p == points[0]; })) {
        drawPoint(points[0], frame_colour_);
        return;
    }
    operation op(*this);
    if (!op) return;
    cairo_new_path(cr_);
    for (size_t i = 0; i < count; ++i) {
        const double x = double(clamp_coordinate(add_saturated(points[i].x, offset_.x))) + 0.5;
        const double y = double(clamp_coordinate(add_saturated(points[i].y, offset_.y))) + 0.5;
        if (i == 0)
            cairo_move_to(cr_, x, y);
        else
            cairo_line_to(cr_, x, y);
    }
    if (closed) cairo_close_path(cr_);
    set_colour(cr_, frame_colour_);
    cairo_stroke(cr_);
}

void CDrawContext::drawPolygon(const CPoint* points, size_t count, CDrawStyle style) {
    if (!points || count == 0) return;
    if (style != kDrawStroked) {
        operation op(*this);
        if (!op) return;
        cairo_new_path(cr_);
        for (size_t i = 0; i < count; ++i) {
            const double x = double(clamp_coordinate(add_saturated(points[i].x, offset_.x)));
            const double y = double(clamp_coordinate(add_saturated(points[i].y, offset_.y)));
            if (i == 0)
                cairo_move_to(cr_, x, y);
            else
                cairo_line_to(cr_, x, y);
        }
        cairo_close_path(cr_);
        set_colour(cr_, fill_colour_);
        cairo_fill(cr_);
    }
    if (style != kDrawFilled) stroke_path(points, count, false);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    const CRect r = shifted(rect, offset_);
    if (r.isEmpty()) return;
    if (style != kDrawStroked && !fill_direct(&r, 1, fill_colour_)) {
        operation op(*this, &r);
        if (op) {
            const CRect& a = op.area();
            set_colour(cr_, fill_colour_);
            cairo_rectangle(cr_, double(a.left), double(a.top), double(a.width()), double(a.height()));
            cairo_fill(cr_);
        }
    }
    if (style != kDrawFilled) {
        // The ring just inside the rectangle, as four filled edges so each pixel is set once.
        const CRect edges[4] = {
            CRect(r.left, r.top, r.right, r.top + 1),
            CRect(r.left, r.bottom - 1, r.right, r.bottom),
            CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1),
            CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1),
        };
        for (const CRect& edge : edges) {
            if (edge.isEmpty() || fill_direct(&edge, 1, frame_colour_)) continue;
            operation op(*this, &edge);
            if (!op) continue;
            const CRect& a = op.area();
            set_colour(cr_, frame_colour_);
            cairo_rectangle(cr_, double(a.left), double(a.top), double(a.width()), double(a.height()));
            cairo_fill(cr_);
        }
    }
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    const CRect r = shifted(rect, offset_);
    if (r.isEmpty()) return;
    const double left = double(clamp_coordinate(r.left));
    const double top = double(clamp_coordinate(r.top));
    const double width = double(clamp_coordinate(r.right)) - left;
    const double height = double(clamp_coordinate(r.bottom)) - top;
    const auto ellipse_path = [&](double cx, double cy, double rx, double ry) {
        cairo_new_path(cr_);
        cairo_save(cr_);
        cairo_translate(cr_, cx, cy);
        cairo_scale(cr_, std::max(rx, 1e-3), std::max(ry, 1e-3));
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
    };
    if (style != kDrawStroked) {
        operation op(*this);
        if (op) {
            ellipse_path(left + width / 2, top + height / 2, width / 2, height / 2);
            set_colour(cr_, fill_colour_);
            cairo_fill(cr_);
        }
    }
    if (style != kDrawFilled) {
        operation op(*this);
        if (op) {
            ellipse_path(left + width / 2, top + height / 2, (width - 1) / 2, (height - 1) / 2);
            set_colour(cr_, frame_colour_);
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr_);
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
        }
    }
}

bool CDrawContext::fill_shifted(const CRect* rects, size_t count, bool each) {
    if (region_clips_ != 0 || !pixman_image_of(surface_)) return false;
    CRect on_stack[256];
    thread_local std::vector<CRect> many;
    CRect* shifted_rects = room_for(count, on_stack, many);
    for (size_t i = 0; i < count; ++i) shifted_rects[i] = shifted(rects[i], offset_);
    return fill_direct(shifted_rects, count, fill_colour_, each);
}

void CDrawContext::fillEachRect(const CRect* rects, size_t count) {
    if (!rects || count == 0 || fill_shifted(rects, count, true)) return;
    for (size_t i = 0; i < count; ++i) fillRect(rects[i]);
}

void CDrawContext::fillRects(const CRect* rects, size_t count) {
    if (!rects || count == 0) return;
    if (fill_shifted(rects, count, false)) return;
    operation op(*this);
    if (!op) return;
    cairo_new_path(cr_);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const CRect r = shifted(rects[i], offset_);
        if (r.isEmpty()) continue;
        CRect a = r;
        a.bound(op.area());
        if (a.isEmpty()) continue;
        cairo_rectangle(cr_, double(a.left), double(a.top), double(a.width()), double(a.height()));
        any = true;
    }
    if (!any) return;
    set_colour(cr_, fill_colour_);
    cairo_fill(cr_);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& colour) {
    const CPoint p(add_saturated(point.x, offset_.x), add_saturated(point.y, offset_.y));
    const CRect pixel(p.x, p.y, add_saturated(p.x, 1), add_saturated(p.y, 1));
    if (fill_direct(&pixel, 1, colour)) return;
    operation op(*this, &pixel);
    if (!op) return;
    set_colour(cr_, colour);
    cairo_rectangle(cr_, double(p.x), double(p.y), 1, 1);
    cairo_fill(cr_);
}

CCoord CDrawContext::getStringWidth(std::string_view text) {
    if (!cr_ || text.empty()) return 0;
    const std::string valid = valid_utf8(text);
    select_font();
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, valid.c_str(), &extents);
    return CCoord(std::llround(extents.x_advance));
}

double CDrawContext::getFontAscent() {
    if (!cr_) return 0;
    select_font();
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    return extents.ascent;
}

double CDrawContext::getFontDescent() {
    if (!cr_) return 0;
    select_font();
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    return extents.descent;
}

void CDrawContext::drawString(std::string_view text, const CRect& rect, bool opaque, CHoriTxtAlign align) {
    if (!cr_) return;
    if (opaque) drawRect(rect, kDrawFilled);
    const CRect r = shifted(rect, offset_);
    if (r.isEmpty() || text.empty()) return;
    operation op(*this, &r);
    if (!op) return;
    const std::string valid = valid_utf8(text);
    select_font();
    cairo_text_extents_t text_extents;
    cairo_text_extents(cr_, valid.c_str(), &text_extents);
    cairo_font_extents_t font_extents;
    cairo_font_extents(cr_, &font_extents);
    const CCoord width = CCoord(std::llround(text_extents.x_advance));
    CCoord x = r.left;
    if (align == kCenterText)
        x = r.left + CCoord(std::floor(double(r.width() - width) / 2));
    else if (align == kRightText)
        x = r.right - width;
    const CCoord baseline =
        r.top + CCoord(std::floor((double(r.height()) + font_extents.ascent - font_extents.descent) / 2));
    cairo_move_to(cr_, double(clamp_coordinate(x)), double(clamp_coordinate(baseline)));
    set_colour(cr_, font_colour_);
    cairo_show_text(cr_, valid.c_str());
}

void CDrawContext::setClipRect(const CRect& clip) {
    const CRect c = shifted(clip, offset_);
    if (c == clip_) return;
    clip_ = c;
}

void CDrawContext::resetClipRect() { clip_ = surfaceRect(); }

COffscreenContext::COffscreenContext(CCoord width, CCoord height, const CColor& background) {
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return;
    // The colour below fills every pixel: the memory is taken as it is, not cleared first (a
    // frame's backing surface is megabytes, made at every opening).
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(width));
    if (stride <= 0) return;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(stride) * size_t(height)));
    if (!pixels) return;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, int(width), int(height), stride);
    static cairo_user_data_key_t pixels_key;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &pixels_key, pixels, [](void* p) { std::free(p); }) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(pixels);
        return;
    }
    attach(surface);
    cairo_t* cr = cairoContext();
    if (cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        set_colour(cr, background);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Where the fill could not run, the pixels are transparent, as cleared memory was.
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        std::memset(pixels, 0, size_t(stride) * size_t(height));
        cairo_surface_mark_dirty(surface);
    }
    cairo_surface_destroy(surface);
}

CColor COffscreenContext::getPixel(CCoord x, CCoord y) const {
    if (!hasPixels() || !surfaceRect().pointInside(CPoint(x, y))) return kBlackCColor;
    cairo_surface_t* s = surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t word;
    std::memcpy(&word, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
    const uint32_t a = word >> 24;
    if (a == 0) return CColor{0, 0, 0, 0};
    const auto channel = [&](int shift) {
        const uint32_t c = (word >> shift) & 0xFF;
        return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return CColor{channel(16), channel(8), channel(0), uint8_t(a)};
}

void COffscreenContext::copyFrom(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset) {
    if (!hasPixels()) return;
    cairo_surface_flush(surface());
    paint_surface(destination, surface(), CPoint(getWidth(), getHeight()), destRect, srcOffset,
                  CAIRO_OPERATOR_SOURCE, 1.0);
}

void COffscreenContext::drawOver(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset) {
    if (!hasPixels()) return;
    cairo_surface_flush(surface());
    paint_surface(destination, surface(), CPoint(getWidth(), getHeight()), destRect, srcOffset, CAIRO_OPERATOR_OVER,
                  1.0);
}

uint32_t fill_pixel(const CColor& colour) { return pixel_of(pixman_colour_of(colour)); }

void blend_pixels(uint32_t* pixels, size_t count, uint32_t pixel, ptrdiff_t step) {
    const __m128i inverse = _mm_set1_epi16(int16_t(255 - (pixel >> 24)));
    const __m128i add = _mm_set1_epi32(int32_t(pixel));
    const auto blend4 = [&](__m128i d) { return over_lanes(d, inverse, inverse, add); };
    const auto blend1 = [&](uint32_t& p) { p = uint32_t(_mm_cvtsi128_si32(blend4(_mm_cvtsi32_si128(int32_t(p))))); };
    if (step != 1) {
        for (size_t i = 0; i < count; ++i) blend1(pixels[ptrdiff_t(i) * step]);
        return;
    }
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i),
                         blend4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i))));
    for (; i < count; ++i) blend1(pixels[i]);
}

void blend_each_pixel(uint32_t* pixels, const uint32_t* sources, size_t count) {
    // Each lane's inverse alpha from its own source pixel.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const auto blend = [&](__m128i d, __m128i s) {
        const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
        const __m128i inverse_lo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF));
        const __m128i inverse_hi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF));
        return over_lanes(d, inverse_lo, inverse_hi, s);
    };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i),
                         blend(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources + i))));
    for (; i < count; ++i)
        pixels[i] = uint32_t(_mm_cvtsi128_si32(
            blend(_mm_cvtsi32_si128(int32_t(pixels[i])), _mm_cvtsi32_si128(int32_t(sources[i])))));
}

void draw_sideways(CDrawContext* context, const CRect& destRect, const uint32_t* kept, CCoord length, CCoord count,
                   const CCoord* rows) {
    if (!context || !kept || !rows || !context->cairoContext() || length <= 0 || count <= 0) return;
    const CRect dest = shifted(destRect, context->getOffset());
    CRect clip;
    context->getClipRect(clip);
    CRect area = intersection(dest, clip);
    area.bound(context->surfaceRect());
    if (area.isEmpty()) return;
    pixman_image_t* to = pixman_image_of(context->surface());
    if (!context->plain_clip() || !to || pixman_image_get_format(to) != PIXMAN_a8r8g8b8) {
        // Through a copy of the area, which cairo then copies back under the clip.
        COffscreenContext part(area.width(), area.height());
        if (!part.hasPixels()) return;
        part.setOffset(CPoint(-area.left, -area.top));
        cairo_surface_flush(context->surface());
        paint_surface(&part, context->surface(), CPoint(context->surfaceRect().width(), context->surfaceRect().height()),
                      area, CPoint(area.left, area.top), CAIRO_OPERATOR_SOURCE, 1.0);
        draw_sideways(&part, dest, kept, length, count, rows);
        const CPoint at = context->getOffset();
        part.copyFrom(context, CRect(area.left - at.x, area.top - at.y, area.right - at.x, area.bottom - at.y));
        return;
    }
    // Neighbouring columns that take one kept row form a run, written a vector at a time, and
    // four rows at a time: a kept row holds their pixels side by side.
    struct run {
        int32_t x, width;
        ptrdiff_t from;
    };
    thread_local std::vector<run> runs;
    runs.clear();
    const CCoord* row = rows + (area.left - dest.left);
    for (CCoord x = area.left; x < area.right;) {
        const CCoord r = row[x - area.left];
        CCoord end = x + 1;
        while (end < area.right && row[end - area.left] == r) ++end;
        if (uint64_t(r) < uint64_t(count))
            runs.push_back({int32_t(x), int32_t(end - x), ptrdiff_t(r) * ptrdiff_t(length)});
        x = end;
    }
    uint8_t* const target = reinterpret_cast<uint8_t*>(pixman_image_get_data(to));
    const ptrdiff_t stride = pixman_image_get_stride(to);
    const auto fill = [](uint32_t* p, int32_t width, __m128i four) {
        if (width < 4) {
            const uint32_t pixel = uint32_t(_mm_cvtsi128_si32(four));
            for (int32_t i = 0; i < width; ++i) p[i] = pixel;
            return;
        }
        int32_t i = 0;
        for (; i + 4 <= width; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
        // The tail as one more store, overlapping what the run already wrote.
        if (i < width) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + width - 4), four);
    };
    begin_direct(context->surface());
    const CCoord first = std::max(area.top, dest.top), last = std::min(area.bottom, dest.top + length);
    CCoord y = first;
    for (; y + 4 <= last; y += 4) {
        uint32_t* const out = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * stride);
        const uint32_t* const column = kept + (y - dest.top);
        for (const run& r : runs) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + r.from));
            uint32_t* const p = out + r.x;
            fill(p, r.width, _mm_shuffle_epi32(pixels, 0x00));
            fill(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(p) + stride), r.width,
                 _mm_shuffle_epi32(pixels, 0x55));
            fill(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(p) + 2 * stride), r.width,
                 _mm_shuffle_epi32(pixels, 0xAA));
            fill(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(p) + 3 * stride), r.width,
                 _mm_shuffle_epi32(pixels, 0xFF));
        }
    }
    for (; y < last; ++y) {
        uint32_t* const out = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * stride);
        const uint32_t* const column = kept + (y - dest.top);
        for (const run& r : runs) fill(out + r.x, r.width, _mm_set1_epi32(int32_t(column[r.from])));
    }
    end_direct(context->surface(), area);
}

void COffscreenContext::copyParts(CDrawContext* destination, const CRect* destRects, const CPoint* srcOffsets,
                                  size_t count) {
    if (!hasPixels() || !destination || !destRects || !srcOffsets || count == 0) return;
    pixman_image_t* from = pixman_image_of(surface());
    pixman_image_t* to = pixman_image_of(destination->surface());
    // Between two 32-bit surfaces with alpha a copy is the bytes themselves; anything else (a
    // region clip, another format, a copy onto itself) takes copyFrom's way part by part.
    if (!from || !to || from == to || !destination->plain_clip() || pixman_image_get_format(from) != PIXMAN_a8r8g8b8 ||
        pixman_image_get_format(to) != PIXMAN_a8r8g8b8) {
        for (size_t i = 0; i < count; ++i) copyFrom(destination, destRects[i], srcOffsets[i]);
        return;
    }
    const CPoint size(getWidth(), getHeight());
    const auto* source_bits = reinterpret_cast<const uint8_t*>(pixman_image_get_data(from));
    auto* target_bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(to));
    const ptrdiff_t source_stride = pixman_image_get_stride(from), target_stride = pixman_image_get_stride(to);
    bool begun = false;
    CRect changed;
    for (size_t i = 0; i < count; ++i) {
        CCoord origin_x = 0, origin_y = 0;
        const CRect d = landing(*destination, size, destRects[i], srcOffsets[i], origin_x, origin_y);
        if (d.isEmpty()) continue;
        if (!begun) {
            begin_direct(surface());
            begin_direct(destination->surface());
            begun = true;
            changed = d;
        }
        changed = CRect(std::min(changed.left, d.left), std::min(changed.top, d.top), std::max(changed.right, d.right),
                        std::max(changed.bottom, d.bottom));
        const size_t bytes = size_t(d.width()) * 4;
        const uint8_t* s = source_bits + ptrdiff_t(d.top - origin_y) * source_stride + ptrdiff_t(d.left - origin_x) * 4;
        uint8_t* t = target_bits + ptrdiff_t(d.top) * target_stride + ptrdiff_t(d.left) * 4;
        for (CCoord y = d.top; y < d.bottom; ++y, s += source_stride, t += target_stride) std::memcpy(t, s, bytes);
    }
    if (begun) end_direct(destination->surface(), changed);
}

void COffscreenContext::drawSolidOver(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset) {
    if (!hasPixels() || !destination) return;
    pixman_image_t* from = pixman_image_of(surface());
    pixman_image_t* to = pixman_image_of(destination->surface());
    if (!from || !to || from == to || !destination->plain_clip() || pixman_image_get_format(from) != PIXMAN_a8r8g8b8 ||
        pixman_image_get_format(to) != PIXMAN_a8r8g8b8) {
        drawOver(destination, destRect, srcOffset);
        return;
    }
    CCoord origin_x = 0, origin_y = 0;
    const CRect d = landing(*destination, CPoint(getWidth(), getHeight()), destRect, srcOffset, origin_x, origin_y);
    if (d.isEmpty()) return;
    begin_direct(surface());
    begin_direct(destination->surface());
    const ptrdiff_t source_stride = pixman_image_get_stride(from), target_stride = pixman_image_get_stride(to);
    const auto* s = reinterpret_cast<const uint8_t*>(pixman_image_get_data(from)) +
                    ptrdiff_t(d.top - origin_y) * source_stride + ptrdiff_t(d.left - origin_x) * 4;
    auto* t = reinterpret_cast<uint8_t*>(pixman_image_get_data(to)) + ptrdiff_t(d.top) * target_stride +
              ptrdiff_t(d.left) * 4;
    const int32_t width = int32_t(d.width());
    const __m128i zero = _mm_setzero_si128();
    for (CCoord y = d.top; y < d.bottom; ++y, s += source_stride, t += target_stride) {
        int32_t x = 0;
        // Four at a time: each target word kept where the source word is zero.
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * 4));
            const __m128i empty = _mm_cmpeq_epi32(v, zero);
            if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + x * 4),
                             _mm_or_si128(_mm_and_si128(empty, w), _mm_andnot_si128(empty, v)));
        }
        for (; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, s + x * 4, 4);
            if (word != 0) std::memcpy(t + x * 4, &word, 4);
        }
    }
    end_direct(destination->surface(), d);
}

bool COffscreenContext::isOpaque() const {
    if (!hasPixels()) return false;
    cairo_surface_t* s = surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return false;
    const int stride = cairo_image_surface_get_stride(s);
    const size_t width = size_t(getWidth());
    for (CCoord y = 0; y < getHeight(); ++y) {
        const unsigned char* row = data + size_t(y) * size_t(stride);
        uint32_t all = 0xFFFFFFFFu;
        for (size_t x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + x * 4, 4);
            all &= word;
        }
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

bool COffscreenContext::savePNG(const std::string& path) const {
    if (!hasPixels()) return false;
    return cairo_surface_write_to_png(surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void paint_surface(CDrawContext* context, cairo_surface_t* source, const CPoint& source_size,
                   const CRect& dest_rect, const CPoint& src_offset, cairo_operator_t op, double alpha) {
    if (!context || !source || !context->cairoContext()) return;
    CCoord origin_x = 0, origin_y = 0;
    const CRect dest = landing(*context, source_size, dest_rect, src_offset, origin_x, origin_y);
    if (dest.isEmpty()) return;
    if (alpha >= 1.0 && context->plain_clip() && (op == CAIRO_OPERATOR_OVER || op == CAIRO_OPERATOR_SOURCE) &&
        source != context->surface()) {
        pixman_image_t* from = pixman_image_of(source);
        pixman_image_t* to = pixman_image_of(context->surface());
        if (from && to) {
            begin_direct(source);
            begin_direct(context->surface());
            pixman_image_composite32(op == CAIRO_OPERATOR_SOURCE ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, from, nullptr, to,
                                     int32_t(dest.left - origin_x), int32_t(dest.top - origin_y), 0, 0,
                                     int32_t(dest.left), int32_t(dest.top), int32_t(dest.width()),
                                     int32_t(dest.height()));
            end_direct(context->surface(), dest);
            return;
        }
    }
    cairo_t* cr = context->cairoContext();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, double(dest.left), double(dest.top), double(dest.width()), double(dest.height()));
    cairo_clip(cr);
    // The overlap is not empty, so the origin lies within a source size of the surface.
    cairo_set_source_surface(cr, source, double(origin_x), double(origin_y));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_set_operator(cr, op);
    if (alpha >= 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

} // namespace platform::gui
