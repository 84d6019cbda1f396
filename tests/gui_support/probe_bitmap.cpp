#include "probe_bitmap.h"

#include <vector>

namespace gui_test {

using platform::gui::CColor;

CColor probe_colour(int64_t x, int64_t y, uint8_t alpha) {
    return CColor{uint8_t(x & 255), uint8_t(y & 255), uint8_t((x >> 8) | ((y >> 8) << 4)), alpha};
}

platform::gui::CBitmap* make_probe_bitmap(int64_t width, int64_t height, uint8_t alpha) {
    std::vector<CColor> pixels;
    pixels.reserve(size_t(width * height));
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) pixels.push_back(probe_colour(x, y, alpha));
    auto* bitmap = new platform::gui::CBitmap(1, 1);
    bitmap->loadFromPixels(width, height, pixels.data());
    return bitmap;
}

platform::gui::CPoint source_at(const CColor& colour) {
    const int64_t x = colour.red | int64_t(colour.blue & 0x0F) << 8;
    const int64_t y = colour.green | int64_t(colour.blue >> 4) << 8;
    return platform::gui::CPoint(x, y);
}

} // namespace gui_test

#include <png.h>

namespace gui_test {

std::vector<uint8_t> png_bytes(int64_t width, int64_t height, const std::vector<CColor>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

} // namespace gui_test
