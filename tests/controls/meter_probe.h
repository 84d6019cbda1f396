#pragma once
// Reading meters back by probe: for each pixel across a meter's bars, how many pixels along
// the bar show the lit image, so that a whole meter reads as one short text.
#include <string>
#include <utility>

#include "bitmap_control_bench.h"

namespace control_bench {

// Where the probe meter's images lie: the unlit image from row image_top, the lit one
// lit_offset rows lower; a source row at or past separator_top is a separator's.
struct meter_images {
    int64_t image_top = 0;
    int64_t lit_offset = 0;
    int64_t separator_top = 1 << 20;
};

// One character per pixel across the bars (columns; rows when stacked): 'S' a separator, '-'
// undrawn, '?' a source that does not lie where the pixel's place says, else the count of lit
// pixels along the bar as a letter ('a' none, 'b' one, ...).
inline std::string lit_counts(bench& b, const CRect& size, bool stacked, const meter_images& images) {
    b.driver.render();
    std::string map;
    const int64_t across = stacked ? size.height() : size.width();
    const int64_t along = stacked ? size.width() : size.height();
    for (int64_t i = 0; i < across; ++i) {
        int64_t lit = 0;
        char c = 0;
        for (int64_t j = 0; j < along; ++j) {
            const int64_t x = stacked ? size.left + j : size.left + i;
            const int64_t y = stacked ? size.top + i : size.top + j;
            if (b.driver.pixel(x, y) == frame_colour) {
                c = '-';
                break;
            }
            const CPoint s = b.driver.source_at(x, y);
            if (s.y >= images.separator_top) {
                c = 'S';
                continue;
            }
            const int64_t row = (s.y - images.image_top) % images.lit_offset;
            if (stacked ? (s.x != j || row != i) : (s.x != i || row != j)) c = '?';
            lit += s.y >= images.image_top + images.lit_offset;
        }
        map += c ? c : char('a' + lit);
    }
    return map;
}

// Runs of characters: runs({{'a', 3}, {'S', 1}}) is "aaaS".
inline std::string runs(std::initializer_list<std::pair<char, int>> parts) {
    std::string s;
    for (const auto& [c, n] : parts) s += std::string(size_t(n), c);
    return s;
}

} // namespace control_bench
