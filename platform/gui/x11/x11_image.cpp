#include "gui/x11/x11_image.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace platform::gui::x11 {

namespace {

// The pixel value of an 8-bit channel under a visual's mask.
unsigned long channel(uint32_t value, unsigned long mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

} // namespace

bool image_surface::make(Display* display, Visual* visual, int depth, CCoord width, CCoord height,
                         const CColor& background) {
    release();
    context_ = new COffscreenContext(width, height, background);
    if (!context_->hasPixels()) {
        release();
        return false;
    }
    cairo_surface_t* surface = context_->surface();
    const int stride = cairo_image_surface_get_stride(surface);
    shared_ = (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
              visual->blue_mask == 0xff;
    if (shared_) {
        auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(surface));
        image_ = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width), unsigned(height),
                              32, stride);
        // The surface holds native 32-bit words; Xlib swaps when the server's order differs.
        if (image_) image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    } else {
        image_ = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                              unsigned(height), 32, 0);
        if (image_) {
            image_->data = static_cast<char*>(std::calloc(size_t(image_->bytes_per_line), size_t(height)));
            if (!image_->data) {
                XDestroyImage(image_);
                image_ = nullptr;
            }
        }
    }
    if (!image_) {
        release();
        return false;
    }
    return true;
}

void image_surface::release() {
    if (image_) {
        // Shared pixels belong to cairo.
        if (shared_) image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
    if (context_) {
        context_->forget();
        context_ = nullptr;
    }
}

void image_surface::convert(const CRect& rect) {
    cairo_surface_t* surface = context_->surface();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (CCoord y = rect.top; y < rect.bottom; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (CCoord x = rect.left; x < rect.right; ++x) {
            const uint32_t p = row[x];
            const unsigned long pixel = channel((p >> 16) & 0xff, image_->red_mask) |
                                        channel((p >> 8) & 0xff, image_->green_mask) |
                                        channel(p & 0xff, image_->blue_mask);
            XPutPixel(image_, int(x), int(y), pixel);
        }
    }
}

void image_surface::put(Display* display, Drawable drawable, GC gc, const CRect& rect) {
    if (!image_ || !context_) return;
    const CRect r = intersection(rect, bounds());
    if (r.isEmpty()) return;
    cairo_surface_flush(context_->surface());
    if (!shared_) convert(r);
    XPutImage(display, drawable, gc, image_, int(r.left), int(r.top), int(r.left), int(r.top), unsigned(r.width()),
              unsigned(r.height()));
}

} // namespace platform::gui::x11
