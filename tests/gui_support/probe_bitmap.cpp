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
