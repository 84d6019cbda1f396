#include "gui/bitmap.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <utility>

#include "gui/bitmap_recorder.h"
#include "gui/gui_log.h"

namespace platform::gui {

namespace {

std::mutex resources_mutex;
std::string& resources_folder() {
    static std::string folder;
    return folder;
}

uint32_t word_of(const CColor& c) {
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

CColor colour_of(uint32_t w) {
    return CColor{uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24)};
}

uint32_t premultiplied(uint32_t w) {
    const uint32_t a = w >> 24;
    if (a == 255) return w;
    if (a == 0) return 0;
    const auto channel = [&](int shift) {
        const uint32_t t = ((w >> shift) & 0xFF) * a + 128;
        return ((t + (t >> 8)) >> 8) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

// An ARGB32 surface with pixel memory of its own, filled from the words.
template <class Convert>
cairo_surface_t* make_surface(const std::vector<uint32_t>& words, CCoord width, CCoord height, Convert convert) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (CCoord y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const uint32_t* in = words.data() + size_t(y) * size_t(width);
        for (CCoord x = 0; x < width; ++x) row[x] = convert(in[x]);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

bool size_allowed(CCoord width, CCoord height) {
    return width > 0 && height > 0 && width <= CBitmap::max_side && height <= CBitmap::max_side;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    // Regular files only, opened without waiting: a pipe or a device in a picture's place
    // would hold the GUI thread for as long as nothing writes to it.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info;
    // A PNG of the largest allowed size compresses far below this; larger files are refused.
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                        info.st_size <= (off_t(1) << 30);
    if (usable) bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (usable && done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    ::close(fd);
    if (!usable || done != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

// The simplified reader keeps libpng's error jumps inside libpng: every failure comes back as
// a zero result, with the reader's memory already released.
bool begin_png(png_image& image, const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) return false;
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    if (!size_allowed(CCoord(image.width), CCoord(image.height))) {
        log_message("CBitmap: picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                    " pixels refused");
        png_image_free(&image);
        return false;
    }
    return true;
}

bool read_png_size(const std::vector<uint8_t>& bytes, CCoord& width, CCoord& height) {
    png_image image;
    if (!begin_png(image, bytes.data(), bytes.size())) return false;
    width = CCoord(image.width);
    height = CCoord(image.height);
    png_image_free(&image);
    return true;
}

bool decode_png(const uint8_t* bytes, size_t size, CCoord& width, CCoord& height, std::vector<uint32_t>& pixels) {
    png_image image;
    if (!begin_png(image, bytes, size)) return false;
    // Bytes in memory order blue, green, red, alpha: cairo's 32-bit words on a little-endian
    // machine (alpha, red, green, blue on a big-endian one).
    image.format = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    pixels.assign(size_t(image.width) * size_t(image.height), 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    width = CCoord(image.width);
    height = CCoord(image.height);
    return true;
}

// The rows [0, y] of a plain 8-bit RGB or RGBA PNG (what the skin generator writes), and the
// pixel at x of the last in the decoder's words; false for any other form and for bytes that fail.
struct png_bytes {
    const uint8_t* data;
    size_t size;
    size_t at;
};

bool read_png_pixel(const uint8_t* bytes, size_t size, CCoord x, CCoord y, uint32_t& word) {
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    png_bytes source{bytes, size, 0};
    std::vector<uint8_t> row;
    bool done = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, [](png_structp p, png_bytep out, size_t n) {
            auto* from = static_cast<png_bytes*>(png_get_io_ptr(p));
            if (from->size - from->at < n) png_error(p, "short");
            std::memcpy(out, from->data + from->at, n);
            from->at += n;
        });
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        const int type = png_get_color_type(png, info);
        const bool plain = png_get_bit_depth(png, info) == 8 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
                           (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) &&
                           !png_get_valid(png, info, PNG_INFO_tRNS) && size_allowed(CCoord(width), CCoord(height));
        if (plain && x >= 0 && y >= 0 && x < CCoord(width) && y < CCoord(height)) {
            const size_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
            row.resize(size_t(width) * channels);
            for (CCoord r = 0; r <= y; ++r) png_read_row(png, row.data(), nullptr);
            const uint8_t* p = row.data() + size_t(x) * channels;
            const uint32_t alpha = channels == 4 ? p[3] : 255;
            word = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            done = true;
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return done;
}

} // namespace

CBitmap::CBitmap(CCoord width, CCoord height) {
    if (size_allowed(width, height)) replace(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0));
}

CBitmap::CBitmap(int32_t resource_id) : resource_id_(resource_id) {
    const std::string folder = getResourcesFolder();
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + std::to_string(resource_id) + ".png";
    std::vector<uint8_t> bytes;
    CCoord width = 0, height = 0;
    if (!read_file(path, bytes) || !read_png_size(bytes, width, height)) {
        log_message("CBitmap: cannot load resource " + std::to_string(resource_id) + " from \"" + path + "\"");
        return;
    }
    // The size now, the pixels at their first use: an editor names far more pictures at its
    // opening than it shows on its first page.
    width_ = width;
    height_ = height;
    png_ = std::move(bytes);
    pending_.store(true, std::memory_order_release);
}

CBitmap::~CBitmap() { release_surfaces(); }

void CBitmap::setResourcesFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(resources_mutex);
    resources_folder() = folder;
}

std::string CBitmap::getResourcesFolder() {
    std::lock_guard<std::mutex> guard(resources_mutex);
    return resources_folder();
}

bool CBitmap::readPNGSize(const uint8_t* bytes, size_t size, CCoord& width, CCoord& height) {
    png_image image;
    if (!begin_png(image, bytes, size)) return false;
    width = CCoord(image.width);
    height = CCoord(image.height);
    png_image_free(&image);
    return true;
}

bool CBitmap::loadFromPNGData(const uint8_t* bytes, size_t size) {
    CCoord width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!decode_png(bytes, size, width, height, pixels)) return false;
    replace(width, height, std::move(pixels));
    return true;
}

bool CBitmap::loadFromPNGFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    return read_file(path, bytes) && loadFromPNGData(bytes.data(), bytes.size());
}

void CBitmap::decode_pending() const {
    if (!pending_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(decode_mutex_);
    if (!pending_.load(std::memory_order_relaxed)) return;
    CCoord width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // All the pixels or none: a failed decode leaves the picture empty, never half drawn.
    if (decode_png(png_.data(), png_.size(), width, height, pixels) && width == width_ && height == height_)
        pixels_ = std::move(pixels);
    else {
        char text[96];
        std::snprintf(text, sizeof text, "CBitmap: cannot decode the pixels of resource %d: it draws nothing",
                      int(resource_id_));
        log_message(text);
    }
    std::vector<uint8_t>().swap(png_);
    pending_.store(false, std::memory_order_release);
}

bool CBitmap::loadFromPixels(CCoord width, CCoord height, const CColor* pixels) {
    if (!pixels || !size_allowed(width, height)) return false;
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    for (size_t i = 0; i < words.size(); ++i) words[i] = word_of(pixels[i]);
    replace(width, height, std::move(words));
    return true;
}

CColor CBitmap::getPixel(CCoord x, CCoord y) const {
    decode_pending();
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return kTransparentCColor;
    return colour_of(pixels_[size_t(y) * size_t(width_) + size_t(x)]);
}

bool CBitmap::peekPixel(CCoord x, CCoord y, CColor& colour) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    {
        std::lock_guard<std::mutex> hold(decode_mutex_);
        if (pending_.load(std::memory_order_relaxed)) {
            uint32_t word = 0;
            if (!read_png_pixel(png_.data(), png_.size(), x, y, word)) return false;
            colour = colour_of(word);
            return true;
        }
    }
    if (pixels_.empty()) return false;
    colour = colour_of(pixels_[size_t(y) * size_t(width_) + size_t(x)]);
    return true;
}

void CBitmap::setTransparentColor(const CColor& colour) {
    if (has_transparent_colour_ && colour == transparent_colour_) return;
    transparent_colour_ = colour;
    has_transparent_colour_ = true;
    ++changes_;
    if (masked_) {
        cairo_surface_destroy(masked_);
        masked_ = nullptr;
    }
}

void CBitmap::replace(CCoord width, CCoord height, std::vector<uint32_t>&& pixels) {
    {
        // What a resource kept for its decode gives way to the new picture.
        std::lock_guard<std::mutex> hold(decode_mutex_);
        std::vector<uint8_t>().swap(png_);
        pending_.store(false, std::memory_order_release);
    }
    release_surfaces();
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    ++changes_;
}

void CBitmap::release_surfaces() {
    for (cairo_surface_t** s : {&opaque_, &premultiplied_, &masked_}) {
        if (*s) cairo_surface_destroy(*s);
        *s = nullptr;
    }
}

cairo_surface_t* CBitmap::opaque_surface() {
    if (!opaque_ && !pixels_.empty()) {
        // The un-premultiplied words read as 24-bit colour: the alpha byte is ignored.
        opaque_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                      CAIRO_FORMAT_RGB24, int(width_), int(height_),
                                                      int(width_ * 4));
        if (cairo_surface_status(opaque_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(opaque_);
            opaque_ = nullptr;
        }
    }
    return opaque_;
}

cairo_surface_t* CBitmap::premultiplied_surface() {
    if (!premultiplied_ && !pixels_.empty()) premultiplied_ = make_surface(pixels_, width_, height_, premultiplied);
    return premultiplied_;
}

cairo_surface_t* CBitmap::masked_surface() {
    if (masked_ && masked_no_alpha_ != no_alpha_) {
        cairo_surface_destroy(masked_);
        masked_ = nullptr;
    }
    if (!masked_ && !pixels_.empty()) {
        const uint32_t key = word_of(transparent_colour_) & 0x00FFFFFF;
        const bool no_alpha = no_alpha_;
        masked_ = make_surface(pixels_, width_, height_, [key, no_alpha](uint32_t w) -> uint32_t {
            if ((w & 0x00FFFFFF) == key) return 0;
            return no_alpha ? (w | 0xFF000000) : premultiplied(w);
        });
        masked_no_alpha_ = no_alpha_;
    }
    return masked_;
}

cairo_surface_t* CBitmap::surface_for(bool keyed) {
    decode_pending();
    if (keyed && has_transparent_colour_) return masked_surface();
    return no_alpha_ ? opaque_surface() : premultiplied_surface();
}

void CBitmap::paint(CDrawContext* context, cairo_surface_t* source, const CRect& dest, const CPoint& offset,
                    double alpha) {
    if (!source) return;
    paint_surface(context, source, CPoint(width_, height_), dest, offset, CAIRO_OPERATOR_OVER, alpha);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    bitmap_recorder::report(*this);
    paint(context, surface_for(false), dest, offset, 1.0);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    bitmap_recorder::report(*this);
    paint(context, surface_for(true), dest, offset, 1.0);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset, uint8_t alpha) {
    bitmap_recorder::report(*this);
    if (alpha == 0) return;
    paint(context, surface_for(true), dest, offset, alpha / 255.0);
}

} // namespace platform::gui
