#pragma once
// A drawing surface that goes to an X drawable: an offscreen context and the XImage that puts
// its pixels. On the usual 24-bit true-colour visual the image shares the surface's pixels;
// on any other visual the rectangle is converted pixel by pixel before it is put.
#include <X11/Xlib.h>

#include "gui/draw_context.h"

namespace platform::gui::x11 {

class image_surface {
public:
    image_surface() = default;
    ~image_surface() { release(); }
    image_surface(const image_surface&) = delete;
    image_surface& operator=(const image_surface&) = delete;

    // False when the size is refused or the image cannot be made.
    bool make(Display* display, Visual* visual, int depth, CCoord width, CCoord height, const CColor& background);
    void release();
    COffscreenContext* context() const { return context_; }
    // Puts the rectangle (surface coordinates, clipped to it) at the same place of the drawable.
    void put(Display* display, Drawable drawable, GC gc, const CRect& rect);
    CRect bounds() const { return context_ ? context_->surfaceRect() : CRect(); }

private:
    void convert(const CRect& rect);

    COffscreenContext* context_ = nullptr;
    XImage* image_ = nullptr;
    bool shared_ = false;
};

} // namespace platform::gui::x11
