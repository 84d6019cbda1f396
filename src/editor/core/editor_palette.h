#pragma once
// The skin's colours as the editor reads them at every opening: the process-wide palette
// colours that the construction and the views draw with, taken from pixels of the palette
// bitmap (11); the editor's own record of 44 skin colours for the custom panels and the views;
// and the transparent colours and alpha flags of the skin bitmaps that need them. Every pixel
// is read through one offscreen picture: a context without pixel memory (no skin) reads opaque
// black. GUI thread only; every opening writes the same values from the same skin.
#include <array>

#include "gui/draw_context.h"

namespace VST::Controls {
class bitmap_cache;
}

namespace VST::quendel {

using platform::gui::CColor;
using platform::gui::COffscreenContext;

inline constexpr int32_t palette_bitmap = 11;

// Named by the palette pixel each is read from (opaque black before the first opening).
extern CColor palette_7_2, palette_7_2_b, palette_7_2_c, palette_12_2, palette_12_2_b, palette_17_2, palette_22_2,
    palette_27_2, palette_32_2, palette_37_2, palette_42_2, palette_47_2, palette_52_2, palette_57_2, palette_62_2,
    palette_67_2, palette_72_2, palette_77_2, palette_82_2, palette_87_2, palette_92_2, palette_102_2,
    palette_107_2, palette_112_2, palette_117_2, palette_122_2;
extern CColor palette_2_7, palette_2_7_b, palette_7_7, palette_12_7, palette_17_7, palette_22_7, palette_27_7,
    palette_32_7, palette_37_7, palette_62_7, palette_67_7, palette_72_7, palette_122_7;
extern CColor palette_2_12, palette_7_12, palette_22_12, palette_27_12;
// The top-left pixel of bitmap 4.
extern CColor palette_bitmap4_corner;

// The editor's skin colours; entries 36 to 40 are read from nowhere and stay opaque black.
struct skin_colours {
    static constexpr std::size_t count = 44;
    std::array<CColor, count> entries;
    skin_colours() { entries.fill(platform::gui::kBlackCColor); }
};

// The editor's list colour set, which the browser lists copy when they are made: their font
// size and their eight colours (line, background, selected background, text, selected text,
// separator row, disabled row, disabled text), from palette pixels.
struct list_colour_set {
    int32_t font_size = 8;
    std::array<CColor, 8> colours = {platform::gui::kBlackCColor, platform::gui::kBlackCColor,
                                     platform::gui::kBlackCColor, platform::gui::kBlackCColor,
                                     platform::gui::kBlackCColor, platform::gui::kBlackCColor,
                                     platform::gui::kBlackCColor, platform::gui::kBlackCColor};
};
// The palette pixels of the list colours, in the set's order.
struct palette_pixel {
    int16_t x;
    int16_t y;
};
extern const std::array<palette_pixel, 8> list_colour_pixels;

// The variable read from pixel (x, y) of the palette bitmap, or null when no variable is.
const CColor* palette_variable(int32_t x, int32_t y);

// Each takes its pixels from the picture of the palette bitmap drawn at (0, 0).
void read_palette_colours(const COffscreenContext& palette);
void read_skin_colours(const COffscreenContext& palette, skin_colours& colours);
// From the palette colours already read.
void read_list_colours(list_colour_set& colours);
// Draws each of the bitmaps that take their transparent colour from their corner into the
// context at (0, 0) and reads its corner there; gives 38 and 48 pure red; reads the corner of
// bitmap 4; clears the no-alpha flag of 2, 30, 37, 44 and 85. Missing bitmaps are skipped.
// Once per cache: later calls find the pictures prepared and change nothing.
void prepare_skin_bitmaps(COffscreenContext& context, VST::Controls::bitmap_cache& bitmaps);

} // namespace VST::quendel
