#pragma once
// Draws the catalogue's bitmaps with the toolkit's offscreen contexts and writes them as the
// bundle's numbered PNG resources. Same catalogue, same code, same fonts: the same bytes (the
// PNGs carry no time or other varying chunk).
#include <cstdint>
#include <string>
#include <vector>

#include "controls/skin/skin_catalogue.h"

namespace quendel::skin {

// Pixels row by row, un-premultiplied.
struct picture {
    CCoord width = 0;
    CCoord height = 0;
    std::vector<CColor> pixels;

    CColor at(CCoord x, CCoord y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Paints the regions in their order on opaque black, then gives the alpha areas their alpha.
// Throws catalogue_error (at the key region's line) when the key colour shows outside the key
// areas, where it would make a hole in the picture.
picture paint_bitmap(const bitmap_entry& bitmap, const std::string& file_name);

// The PNG file's bytes (8-bit RGBA, libpng's fixed defaults).
std::vector<uint8_t> encode_png(const picture& p);

// "<N + 127>.png": the bundle's resource file of bitmap N.
std::string resource_file_name(int32_t bitmap);

// Writes every bitmap of the catalogue into the folder (which must exist), each through a
// temporary file renamed onto its name, so no half-written picture is ever left under it. All
// are painted first: a catalogue_error from painting leaves the folder untouched. Throws
// err::exception naming the file that cannot be written.
void write_skin(const catalogue& skin, const std::string& folder);

} // namespace quendel::skin
