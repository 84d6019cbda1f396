#pragma once
// Probe pictures: every pixel encodes its own coordinates, so a test can tell from a drawn
// pixel which source pixel landed there.
#include <cstdint>
#include <vector>

#include "gui/bitmap.h"
#include "gui/geometry.h"

namespace gui_test {

// R = x & 255, G = y & 255, B = (x >> 8) | ((y >> 8) << 4), alpha as given.
platform::gui::CColor probe_colour(int64_t x, int64_t y, uint8_t alpha = 255);

// A new bitmap (one reference for the caller) of the size, every pixel its probe colour.
platform::gui::CBitmap* make_probe_bitmap(int64_t width, int64_t height, uint8_t alpha = 255);

// The source pixel whose probe colour this is (alpha ignored), for pictures of at most 4096
// pixels a side.
platform::gui::CPoint source_at(const platform::gui::CColor& colour);

} // namespace gui_test

namespace gui_test {

// The pixels (row by row, un-premultiplied) encoded as a PNG file's bytes.
std::vector<uint8_t> png_bytes(int64_t width, int64_t height, const std::vector<platform::gui::CColor>& pixels);

} // namespace gui_test
