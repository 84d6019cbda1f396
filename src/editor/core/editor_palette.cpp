#include "editor/core/editor_palette.h"

#include <cstdint>

#include "controls/bitmap_cache.h"
#include "gui/bitmap.h"

namespace VST::quendel {

using platform::gui::CBitmap;
using platform::gui::CRect;
using platform::gui::kBlackCColor;

CColor palette_7_2 = kBlackCColor, palette_7_2_b = kBlackCColor, palette_7_2_c = kBlackCColor,
       palette_12_2 = kBlackCColor, palette_12_2_b = kBlackCColor, palette_17_2 = kBlackCColor,
       palette_22_2 = kBlackCColor, palette_27_2 = kBlackCColor, palette_32_2 = kBlackCColor,
       palette_37_2 = kBlackCColor, palette_42_2 = kBlackCColor, palette_47_2 = kBlackCColor,
       palette_52_2 = kBlackCColor, palette_57_2 = kBlackCColor, palette_62_2 = kBlackCColor,
       palette_67_2 = kBlackCColor, palette_72_2 = kBlackCColor, palette_77_2 = kBlackCColor,
       palette_82_2 = kBlackCColor, palette_87_2 = kBlackCColor, palette_92_2 = kBlackCColor,
       palette_102_2 = kBlackCColor, palette_107_2 = kBlackCColor, palette_112_2 = kBlackCColor,
       palette_117_2 = kBlackCColor, palette_122_2 = kBlackCColor;
CColor palette_2_7 = kBlackCColor, palette_2_7_b = kBlackCColor, palette_7_7 = kBlackCColor,
       palette_12_7 = kBlackCColor, palette_17_7 = kBlackCColor, palette_22_7 = kBlackCColor,
       palette_27_7 = kBlackCColor, palette_32_7 = kBlackCColor, palette_37_7 = kBlackCColor,
       palette_62_7 = kBlackCColor, palette_67_7 = kBlackCColor, palette_72_7 = kBlackCColor,
       palette_122_7 = kBlackCColor;
CColor palette_2_12 = kBlackCColor, palette_7_12 = kBlackCColor, palette_22_12 = kBlackCColor,
       palette_27_12 = kBlackCColor;
CColor palette_bitmap4_corner = kBlackCColor;

namespace {

struct pixel {
    int16_t x;
    int16_t y;
};

struct palette_read {
    CColor* variable;
    pixel from;
};

// In the order they are read; (7, 2) and (2, 7) twice.
const palette_read palette_reads[] = {
    {&palette_7_2, {7, 2}},     {&palette_7_2_b, {7, 2}},   {&palette_7_2_c, {7, 2}},   {&palette_12_2, {12, 2}},
    {&palette_17_2, {17, 2}},   {&palette_22_2, {22, 2}},   {&palette_27_2, {27, 2}},   {&palette_32_2, {32, 2}},
    {&palette_37_2, {37, 2}},   {&palette_42_2, {42, 2}},   {&palette_47_2, {47, 2}},   {&palette_52_2, {52, 2}},
    {&palette_57_2, {57, 2}},   {&palette_62_2, {62, 2}},   {&palette_67_2, {67, 2}},   {&palette_72_2, {72, 2}},
    {&palette_77_2, {77, 2}},   {&palette_82_2, {82, 2}},   {&palette_87_2, {87, 2}},   {&palette_92_2, {92, 2}},
    {&palette_27_7, {27, 7}},   {&palette_12_2_b, {12, 2}}, {&palette_37_7, {37, 7}},   {&palette_102_2, {102, 2}},
    {&palette_2_7, {2, 7}},     {&palette_7_7, {7, 7}},     {&palette_2_7_b, {2, 7}},   {&palette_12_7, {12, 7}},
    {&palette_17_7, {17, 7}},   {&palette_22_7, {22, 7}},   {&palette_32_7, {32, 7}},   {&palette_107_2, {107, 2}},
    {&palette_62_7, {62, 7}},   {&palette_67_7, {67, 7}},   {&palette_72_7, {72, 7}},   {&palette_112_2, {112, 2}},
    {&palette_117_2, {117, 2}}, {&palette_122_2, {122, 2}}, {&palette_122_7, {122, 7}}, {&palette_2_12, {2, 12}},
    {&palette_7_12, {7, 12}},   {&palette_22_12, {22, 12}}, {&palette_27_12, {27, 12}},
};

// The skin colour entries: a palette pixel, or a fixed colour where x is negative.
struct skin_source {
    pixel from;
    CColor fixed;
};
constexpr CColor none{};
constexpr skin_source from_pixel(int16_t x, int16_t y) { return {{x, y}, none}; }
constexpr skin_source fixed(uint8_t r, uint8_t g, uint8_t b) { return {{-1, -1}, CColor{r, g, b, 255}}; }

const skin_source skin_sources[skin_colours::count] = {
    from_pixel(47, 7),  from_pixel(42, 7),  from_pixel(42, 7),  fixed(5, 133, 0),    from_pixel(42, 7),  // 0-4
    from_pixel(42, 7),  fixed(55, 233, 0),  from_pixel(107, 2), from_pixel(22, 2),   from_pixel(107, 2), // 5-9
    from_pixel(22, 2),  from_pixel(27, 7),  from_pixel(72, 7),  from_pixel(57, 7),   from_pixel(2, 7),   // 10-14
    from_pixel(17, 2),  from_pixel(77, 7),  from_pixel(17, 7),  from_pixel(17, 2),   from_pixel(7, 7),   // 15-19
    from_pixel(7, 7),   from_pixel(22, 2),  from_pixel(82, 7),  from_pixel(87, 7),   from_pixel(92, 7),  // 20-24
    from_pixel(97, 7),  from_pixel(102, 7), from_pixel(107, 7), from_pixel(112, 7),  from_pixel(117, 7), // 25-29
    from_pixel(27, 2),  fixed(186, 217, 226), fixed(44, 61, 81), fixed(44, 61, 81),  from_pixel(22, 2),  // 30-34
    from_pixel(22, 2),  fixed(0, 0, 0),     fixed(0, 0, 0),     fixed(0, 0, 0),      fixed(0, 0, 0),     // 35-39
    fixed(0, 0, 0),     from_pixel(117, 2), from_pixel(32, 2),  from_pixel(112, 2),                      // 40-43
};

CColor read(const COffscreenContext& picture, pixel p) { return picture.getPixel(p.x, p.y); }

// Draws the bitmap over the picture's whole area at (0, 0) and answers the pixel at (0, 0).
// An opaque bitmap lands there as its own corner: that pixel alone is read (from its first
// row) and put in the corner, so that a picture shown on no opened page is not decoded for it.
CColor corner_after_drawing(COffscreenContext& context, CBitmap& bitmap) {
    CColor corner;
    if (bitmap.getNoAlpha() && context.getWidth() > 0 && context.getHeight() > 0 && bitmap.peekPixel(0, 0, corner)) {
        corner.alpha = 255;
        context.setFillColor(corner);
        context.drawRect(CRect(0, 0, 1, 1), platform::gui::kDrawFilled);
        return corner;
    }
    bitmap.draw(&context, CRect(0, 0, context.getWidth(), context.getHeight()));
    return context.getPixel(0, 0);
}

void take_corner_as_transparent(COffscreenContext& context, VST::Controls::bitmap_cache& bitmaps, uint32_t number) {
    if (CBitmap* b = bitmaps.get(number)) b->setTransparentColor(corner_after_drawing(context, *b));
}

} // namespace

// Dark rows under light text, as the pages around them: the lines and separator rows a shade
// above the ground, the selection in the editor's blue.
const std::array<palette_pixel, 8> list_colour_pixels = {{
    {27, 7}, {2, 7}, {32, 7}, {12, 2}, {22, 2}, {12, 7}, {7, 7}, {27, 2},
}};

void read_list_colours(list_colour_set& colours) {
    colours.font_size = 8;
    for (std::size_t i = 0; i < list_colour_pixels.size(); ++i) {
        const CColor* c = palette_variable(list_colour_pixels[i].x, list_colour_pixels[i].y);
        colours.colours[i] = c ? *c : kBlackCColor;
    }
}

const CColor* palette_variable(int32_t x, int32_t y) {
    for (const palette_read& r : palette_reads)
        if (r.from.x == x && r.from.y == y) return r.variable;
    return nullptr;
}

void read_palette_colours(const COffscreenContext& palette) {
    for (const palette_read& r : palette_reads) *r.variable = read(palette, r.from);
}

void read_skin_colours(const COffscreenContext& palette, skin_colours& colours) {
    for (std::size_t i = 0; i < skin_colours::count; ++i) {
        const skin_source& s = skin_sources[i];
        colours.entries[i] = s.from.x < 0 ? s.fixed : read(palette, s.from);
    }
}

void prepare_skin_bitmaps(COffscreenContext& context, VST::Controls::bitmap_cache& bitmaps) {
    // Shared pictures: a later opening would read the corners of pictures already prepared.
    if (!bitmaps.claim_preparation()) return;
    take_corner_as_transparent(context, bitmaps, 2);
    take_corner_as_transparent(context, bitmaps, 14);
    CBitmap* settings_page = bitmaps.get(4);
    palette_bitmap4_corner = settings_page ? corner_after_drawing(context, *settings_page) : kBlackCColor;
    constexpr CColor pure_red{255, 0, 0, 255};
    for (uint32_t number : {38u, 48u})
        if (CBitmap* b = bitmaps.get(number)) b->setTransparentColor(pure_red);
    for (uint32_t number : {34u, 21u, 40u, 44u, 85u}) take_corner_as_transparent(context, bitmaps, number);
    for (uint32_t number : {2u, 30u, 37u, 44u, 85u})
        if (CBitmap* b = bitmaps.get(number)) b->setNoAlpha(false);
}

} // namespace VST::quendel
