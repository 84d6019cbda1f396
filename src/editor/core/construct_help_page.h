#pragma once
// The help page's table, one row per button in the order of the tags, as the area builds
// it (construct_help_page.cpp). Public so that the skin's checks can read which picture each
// button draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construction_families.h"

namespace VST::quendel::help_page {

inline constexpr uint32_t page_bitmap = 107;
inline constexpr uint32_t button_bitmap = 2;
inline constexpr int32_t image_height = 14;
// The documents' column and the web pages' column.
inline constexpr CPoint document_image{64, 173};
inline constexpr CPoint web_image{1, 173};

struct help_button_row {
    int32_t tag;
    CRect rect;
    CPoint image;  // in bitmap 2, the pressed image 14 rows below
};
std::span<const help_button_row> buttons();

// The empty entries between the buttons.
inline constexpr int32_t empty_entries[] = {426, 432, 433, 434, 437, 438, 440};

} // namespace VST::quendel::help_page
