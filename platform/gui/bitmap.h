#pragma once
// Bitmaps: pictures decoded from PNG bytes or files, or made from pixels, drawn 1:1 into
// draw contexts plain, with a transparent colour, or alpha-blended.
//
// The no-alpha flag is set by default: the picture is drawn opaque and its alpha channel
// ignored. With a transparent colour, pixels of exactly that red, green and blue are not
// drawn; the masked copy that does this is built once, and again when the colour or the
// no-alpha flag changes.
//
// A numbered resource is read at construction and its PNG header checked, which gives its
// size; its pixels are decoded on the first draw or pixel read, once, on whichever thread
// asks first. A picture whose pixels then fail to decode draws nothing and is logged once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <cairo.h>

#include "gui/draw_context.h"
#include "gui/geometry.h"
#include "gui/reference_counter.h"

namespace platform::gui {

class CBitmap : public CBaseObject {
public:
    // Pictures with a larger side are refused before any pixel memory is taken.
    static constexpr CCoord max_side = 16384;

    // A picture of the size, transparent black; sizes out of range give an empty bitmap.
    CBitmap(CCoord width, CCoord height);
    // Resource R: the file "R.png" in the resources folder; empty when that does not load or
    // its header is not a PNG's of an allowed size. The pixels wait for their first use.
    explicit CBitmap(int32_t resource_id);
    ~CBitmap() override;

    // The folder of the numbered resources: set by the plug-in at start, or by a test.
    static void setResourcesFolder(const std::string& folder);
    static std::string getResourcesFolder();

    // The size a PNG's header gives, without decoding a pixel; false when the bytes are no PNG
    // of an allowed size.
    static bool readPNGSize(const uint8_t* bytes, size_t size, CCoord& width, CCoord& height);

    // Each replaces the picture and its size on success; on failure the bitmap is unchanged.
    bool loadFromPNGData(const uint8_t* bytes, size_t size);
    bool loadFromPNGFile(const std::string& path);
    // Pixels row by row, un-premultiplied.
    bool loadFromPixels(CCoord width, CCoord height, const CColor* pixels);

    bool isLoaded() const { return width_ > 0 && height_ > 0; }
    CCoord getWidth() const { return width_; }
    CCoord getHeight() const { return height_; }
    // The stored pixel; transparent black outside the picture and in one that did not decode.
    CColor getPixel(CCoord x, CCoord y) const;
    // The pixel as getPixel gives it, without decoding the whole of a resource that waits: its
    // rows up to y are read, the rest stays waiting. False (colour unchanged) where that cannot
    // be done (no such pixel, bytes that fail, a form the row reader leaves to the full decode).
    bool peekPixel(CCoord x, CCoord y, CColor& colour) const;
    // The pixels of a resource that waits, decoded now (on any thread: a draw meanwhile waits
    // for them); nothing for a picture decoded already.
    void decodePending() const { decode_pending(); }

    void setNoAlpha(bool no_alpha) {
        if (no_alpha != no_alpha_) ++changes_;
        no_alpha_ = no_alpha;
    }
    bool getNoAlpha() const { return no_alpha_; }
    void setTransparentColor(const CColor& colour);
    CColor getTransparentColor() const { return transparent_colour_; }
    bool hasTransparentColor() const { return has_transparent_colour_; }
    // Moves whenever what the picture draws may change (new pixels, the transparent colour,
    // the no-alpha flag): a copy kept of its drawing is stale once it moved.
    uint32_t getChanges() const { return changes_; }

    // Draws the picture so that its pixel at offset lands on dest's top-left, limited to dest,
    // the picture and the context's clip.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
    // As draw, leaving the pixels of the transparent colour out (plain without one).
    void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
    // As drawTransparent, blended with the destination at alpha / 255.
    void drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(),
                        uint8_t alpha = 128);

private:
    // The resource's pixels from the bytes kept at construction, when they wait.
    void decode_pending() const;
    void replace(CCoord width, CCoord height, std::vector<uint32_t>&& pixels);
    void release_surfaces();
    cairo_surface_t* opaque_surface();
    cairo_surface_t* premultiplied_surface();
    cairo_surface_t* masked_surface();
    cairo_surface_t* surface_for(bool keyed);
    void paint(CDrawContext* context, cairo_surface_t* source, const CRect& dest, const CPoint& offset,
               double alpha);

    CCoord width_ = 0;
    CCoord height_ = 0;
    // Un-premultiplied pixels as 32-bit words in cairo's order: alpha, red, green, blue. Empty
    // while a resource's wait (png_ holds its file) and after its decode failed.
    mutable std::vector<uint32_t> pixels_;
    mutable std::vector<uint8_t> png_;
    mutable std::atomic<bool> pending_{false};
    mutable std::mutex decode_mutex_;
    int32_t resource_id_ = 0;
    bool no_alpha_ = true;
    bool has_transparent_colour_ = false;
    CColor transparent_colour_ = kTransparentCColor;
    cairo_surface_t* opaque_ = nullptr;         // the pixels read as opaque, without a copy
    cairo_surface_t* premultiplied_ = nullptr;  // made on the first draw with alpha
    cairo_surface_t* masked_ = nullptr;         // made on the first draw with the transparent colour
    bool masked_no_alpha_ = true;               // the flag the masked copy was built under
    uint32_t changes_ = 0;
};

} // namespace platform::gui
