#pragma once
// Draw contexts over cairo image surfaces (32-bit ARGB). All coordinates are shifted by the
// drawing offset that containers set; the clip is kept in surface coordinates, and its setter
// takes caller coordinates and adds the offset. Strokes and fills are drawn without
// anti-aliasing so that the pixel rules of geometry.h hold exactly; text alone is smoothed,
// under fixed font options.
//
// Filled shapes (rectangles, polygons, ellipses) take their corners as pixel corners, so a
// fill covers the pixels of its rectangle rule; strokes run through pixel centres.
// Coordinates beyond +-2^22 are clamped before they reach cairo: a shape that far out is
// outside every surface anyway, only a line's slope changes for such points.
#include <cstddef>
#include <string>
#include <string_view>

#include <cairo.h>

#include "gui/geometry.h"
#include "gui/reference_counter.h"

union pixman_image;

namespace platform::gui {

class CDrawContext : public CBaseObject {
public:
    // Draws into the image surface and holds its own reference of it. A null surface gives a
    // context that draws nothing and measures every string as 0.
    explicit CDrawContext(cairo_surface_t* surface);
    ~CDrawContext() override;

    void setFillColor(const CColor& colour) { fill_colour_ = colour; }
    CColor getFillColor() const { return fill_colour_; }
    void setFrameColor(const CColor& colour) { frame_colour_ = colour; }
    CColor getFrameColor() const { return frame_colour_; }
    void setFontColor(const CColor& colour) { font_colour_ = colour; }
    CColor getFontColor() const { return font_colour_; }

    // Font by name, size in pixels and style word (0 plain, 1 bold).
    void setFont(const std::string& name, CCoord size, int32_t style = kNormalFace);
    const std::string& getFontName() const { return font_name_; }
    CCoord getFontSize() const { return font_size_; }
    int32_t getFontStyle() const { return font_style_; }

    // Lines in the frame colour: from the pen to the point, which becomes the pen.
    void moveTo(const CPoint& point) { pen_ = point; }
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& from, const CPoint& to);
    // An open polyline through the points.
    void drawLines(const CPoint* points, size_t count);
    // Filled: the closed area in the fill colour. Stroked: the outline through the points in
    // the frame colour, without the segment back to the first point.
    void drawPolygon(const CPoint* points, size_t count, CDrawStyle style = kDrawStroked);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    // Many rectangles in the fill colour as one fill: for dotted lines and small outlines, where
    // one fill per pixel would cost far more than the pixels.
    void fillRects(const CRect* rects, size_t count);
    // Each rectangle filled on its own, one after another: where two overlap, the colour
    // blends there twice (fillRects blends their union once). For runs of rows of one colour.
    void fillEachRect(const CRect* rects, size_t count);
    // The ellipse inside the rectangle: stroked through the centres of its outer pixels.
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    void drawPoint(const CPoint& point, const CColor& colour);

    // The string in the font colour, placed in the rectangle by the alignment and clipped to
    // it; opaque fills the rectangle with the fill colour first.
    void drawString(std::string_view text, const CRect& rect, bool opaque = false,
                    CHoriTxtAlign align = kCenterText);
    CCoord getStringWidth(std::string_view text);
    // Ascent and descent of the current font, in pixels.
    double getFontAscent();
    double getFontDescent();

    // The clip in surface coordinates.
    CRect& getClipRect(CRect& clip) const {
        clip = clip_;
        return clip;
    }
    // Takes the rectangle in caller coordinates: adds the drawing offset, then does nothing
    // when that is already the clip.
    void setClipRect(const CRect& clip);
    void resetClipRect();

    void setOffset(const CPoint& offset) { offset_ = offset; }
    const CPoint& getOffset() const { return offset_; }

    // Internal to the toolkit: a clip of several rectangles (surface coordinates) goes to cairo
    // under the clip rectangle for the drawing between push and pop; one rectangle needs none,
    // the clip rectangle is then the whole clip. Returns whether a clip was pushed.
    bool push_region_clip(const CRect* parts, size_t count);
    void pop_region_clip();
    // True while the clip rectangle alone limits drawing: fills and copies may then write the
    // pixels directly (the same pixman operations cairo would make, without its set-up).
    bool plain_clip() const { return region_clips_ == 0; }

    // For the toolkit's own drawing (bitmaps, offscreen copies).
    cairo_t* cairoContext() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    CRect surfaceRect() const { return CRect(0, 0, width_, height_); }

protected:
    CDrawContext() = default;
    void attach(cairo_surface_t* surface);

private:
    // Clip and paint state for one drawing operation; restores on destruction.
    class operation;
    void stroke_path(const CPoint* points, size_t count, bool closed);
    void select_font();
    // Fills the rectangles (surface coordinates, limited to the clip) straight into the pixels
    // as one fill, or each on its own; false where only cairo can (a region clip, no pixman
    // image).
    bool fill_direct(const CRect* rects, size_t count, const CColor& colour, bool each = false);
    bool fill_shifted(const CRect* rects, size_t count, bool each);

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    CCoord width_ = 0;
    CCoord height_ = 0;
    CRect clip_;
    CPoint offset_;
    CPoint pen_;
    CColor fill_colour_ = kWhiteCColor;
    CColor frame_colour_ = kBlackCColor;
    CColor font_colour_ = kWhiteCColor;
    std::string font_name_ = "DAZEvorAderizezu";
    CCoord font_size_ = 8;
    int32_t font_style_ = kNormalFace;
    cairo_font_face_t* font_face_ = nullptr;
    int32_t region_clips_ = 0;
};

// A context with pixel memory of its own.
class COffscreenContext : public CDrawContext {
public:
    // Larger sides than this are refused: the context then has no pixel memory.
    static constexpr CCoord max_side = 16384;

    // Pixel memory of the size, filled with the colour (transparent colours stay transparent).
    COffscreenContext(CCoord width, CCoord height, const CColor& background = kBlackCColor);

    bool hasPixels() const { return surface() != nullptr; }
    CCoord getWidth() const { return surfaceRect().width(); }
    CCoord getHeight() const { return surfaceRect().height(); }

    // The pixel as un-premultiplied red, green, blue and alpha. Without pixel memory, or
    // outside it, the colour read is opaque black.
    CColor getPixel(CCoord x, CCoord y) const;

    // Copies the pixels 1:1 into the destination rectangle of another context, from the source
    // offset, replacing what was there (within the rectangle and the destination's clip).
    void copyFrom(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset = CPoint());
    // As copyFrom, but blended over what is there by the pixels' alpha: a picture drawn once
    // onto transparent pixels then stands for drawing it again.
    void drawOver(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset = CPoint());
    // copyFrom for each rectangle and its source offset in turn, with one set-up for all: many
    // small parts (a stack of meter bars) cost their pixels rather than a copy's set-up each.
    void copyParts(CDrawContext* destination, const CRect* destRects, const CPoint* srcOffsets, size_t count);
    // drawOver for a picture whose pixels are each opaque or zero (strokes without smoothing
    // on transparent pixels): the opaque ones replace what is there, the zero ones leave it,
    // without blending arithmetic. Other pixels are the caller's mistake.
    void drawSolidOver(CDrawContext* destination, const CRect& destRect, const CPoint& srcOffset = CPoint());
    // Every pixel fully opaque (false without pixel memory): drawn over anything, the picture
    // then gives its own pixels, as a copy of it does.
    bool isOpaque() const;

    bool savePNG(const std::string& path) const;
};

// For a caller that composes a picture in its own memory of premultiplied ARGB pixels with
// the fills' own arithmetic: the pixel a fill of the colour blends (or sets, when opaque), and
// that pixel blended over a run of pixels exactly as a fill of it would blend there.
// The run may be strided: count pixels, step pixels apart.
uint32_t fill_pixel(const CColor& colour);
void blend_pixels(uint32_t* pixels, size_t count, uint32_t pixel, ptrdiff_t step = 1);
// As blend_pixels over a run, each pixel with a fill pixel of its own; a zero one leaves its
// pixel as it is, as a fill of no alpha does.
void blend_each_pixel(uint32_t* pixels, const uint32_t* sources, size_t count);

// Writes a picture kept on its side into the context: kept row r (length pixels) holds what
// belongs in one column. Destination column destRect.left + i takes kept row rows[i] (left alone
// where that is not one of the count rows), its pixel j on row destRect.top + j; within the
// rectangle and the clip, replacing what was there. A picture drawn sideways keeps its tall
// runs contiguous, and many columns may share one row.
void draw_sideways(CDrawContext* context, const CRect& destRect, const uint32_t* kept, CCoord length, CCoord count,
                   const CCoord* rows);

// Internal to the toolkit: paints an image surface of size source_size placed so that its
// pixel src_offset lands on dest_rect's top-left, limited to dest_rect and the clip.
void paint_surface(CDrawContext* context, cairo_surface_t* source, const CPoint& source_size,
                   const CRect& dest_rect, const CPoint& src_offset, cairo_operator_t op, double alpha);

// The drawing offset moved by a corner for the length of a scope, restored on every way out.
class offset_scope {
public:
    offset_scope(CDrawContext* context, const CPoint& corner) : context_(context), saved_(context->getOffset()) {
        context_->setOffset(CPoint(saved_.x + corner.x, saved_.y + corner.y));
    }
    ~offset_scope() { context_->setOffset(saved_); }
    offset_scope(const offset_scope&) = delete;
    offset_scope& operator=(const offset_scope&) = delete;

private:
    CDrawContext* context_;
    CPoint saved_;
};

} // namespace platform::gui
