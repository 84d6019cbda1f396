#pragma once
// The bounds of what descriptions give controls. Custom panels build controls from descriptions
// that content libraries bring, so every count, pixel size and offset a control takes from
// outside may be anything. Each control holds such a value to these bounds when it takes it,
// and computes with it in 64 bits: no extreme value overflows, allocates without bound or makes
// a control loop over it.
#include <algorithm>
#include <cstdint>

#include "gui/geometry.h"

namespace VST::Controls::bounds {

// Positions, frames, states, rows, columns, channels and characters: at most this many.
inline constexpr int32_t max_count = 4096;
// Pixel sizes, gaps and offsets into pictures: within this far of 0. A picture is at most 4096
// pixels a side and a window far below this.
inline constexpr int32_t max_pixels = 1 << 16;
// Columns and rows of a grid of cells: at most max_count cells in all.
inline constexpr int32_t max_grid_side = 64;
// Font sizes in pixels.
inline constexpr int32_t max_font_size = 512;
// The elements of one custom panel (controls, pictures, containers, imports): the editor's idle
// pass visits every control at each turn, and 20,000 of them took 166 ms a pass.
inline constexpr int32_t max_panel_elements = 2000;

constexpr int32_t count(int64_t n) noexcept { return int32_t(std::clamp<int64_t>(n, 0, max_count)); }
constexpr int32_t grid_side(int64_t n) noexcept { return int32_t(std::clamp<int64_t>(n, 0, max_grid_side)); }
constexpr int32_t pixels(int64_t n) noexcept { return int32_t(std::clamp<int64_t>(n, -max_pixels, max_pixels)); }
constexpr int32_t size(int64_t n) noexcept { return int32_t(std::clamp<int64_t>(n, 0, max_pixels)); }
constexpr int32_t font_size(int64_t n) noexcept { return int32_t(std::clamp<int64_t>(n, 1, max_font_size)); }
constexpr platform::gui::CPoint offset(const platform::gui::CPoint& p) noexcept {
    return platform::gui::CPoint(pixels(p.x), pixels(p.y));
}
constexpr platform::gui::CRect rect(const platform::gui::CRect& r) noexcept {
    return platform::gui::CRect(pixels(r.left), pixels(r.top), pixels(r.right), pixels(r.bottom));
}

} // namespace VST::Controls::bounds
