#pragma once
// The late additions' tables (construct_late_additions.cpp): controls the construction
// makes among the custom control pages for other pages. Public so that the skin's checks can
// read which picture each draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construct_alternates_page.h"
#include "editor/core/construct_info_pages.h"
#include "editor/core/construction_families.h"

namespace VST::quendel::late_additions {

// The covers shown while the selected layer hosts a plug-in: page 1's upper part and two parts
// of the layer strip.
struct cover_row {
    int32_t entry;
    container_id into;
    CRect rect;
    picture look;
};
std::span<const cover_row> covers();

// The section page's two switches of the sections' flag word (bits 16 and 17): off, on and the
// mixed look of sections that differ, 14 rows apart.
struct switch_row {
    int32_t tag;
    CRect rect;
    CPoint look;
};
inline constexpr uint32_t switch_bitmap = 14;
inline constexpr int32_t switch_image_height = 14;
std::span<const switch_row> section_switches();

// The zone page's tempo display and its tempo-analysis button.
inline constexpr uint32_t zone_sheet_bitmap = 21;
inline constexpr CRect tempo_rect{517, 275, 566, 285};
inline constexpr CPoint tempo_look{181, 167};
inline constexpr CPoint tempo_edit_look{181, 177};
inline constexpr CRect analysis_rect{477, 275, 517, 285};
inline constexpr CPoint analysis_look{141, 167};
inline constexpr int32_t analysis_image_height = 10;

// The legato editor's sixth section choice and second chance, both hidden.
const alternates_page::section_choice_row& legato_choice_5();
const alternates_page::display_row& legato_chance_2();

// The styles and instruments lines of the three information pages.
std::span<const info_pages::line_row> style_lines();

} // namespace VST::quendel::late_additions
