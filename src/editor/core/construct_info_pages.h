#pragma once
// The information pages' tables (construct_info_pages.cpp): the layer's, the layer set's
// and the project's pages 9, 10 and 11, each with its headline, info text and text lines, and
// the settings page's version line. Public so that the skin's checks and the late additions'
// two lines of each page read them.
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/core/construction_families.h"

namespace VST::quendel::info_pages {

// The pages in the order of the tag families: 0 the layer, 1 the layer set, 2 the project.
inline constexpr container_id page_of[3] = {container_id::page_9, container_id::page_10, container_id::page_11};
inline constexpr uint32_t page_bitmap = 6;
// The selection look of every editable line, and the web-link buttons' sheet.
inline constexpr picture selection_look{37, {0, 820}};
inline constexpr uint32_t button_bitmap = 8;

struct headline_row {
    int32_t tag;
    int32_t page;
    const char* text;
};

struct info_text_row {
    int32_t tag;
    int32_t page;
    const char* prompt;
};

// A line of a page: its rectangle and the page's picture it draws (its own corner unless the row
// names another), and how many bytes it takes.
struct line_row {
    int32_t tag;
    int32_t page;
    CRect rect;
    CPoint look;
    int32_t max_length;
};

struct button_row {
    int32_t tag;
    int32_t page;
};

inline constexpr CRect headline_rect{5, 7, 131, 17};
inline constexpr CRect info_text_rect{17, 49, 556, 60};
inline constexpr CRect web_button_rect{495, 172, 557, 186};
inline constexpr CPoint web_button_look{140, 89};
inline constexpr int32_t web_button_image_height = 14;

std::span<const headline_row> headlines();
std::span<const info_text_row> info_texts();
// The author lines (tag -382 - 3p - j) and the keyword, category and attribute lines (tag
// -589 - 3p - j), page by page.
std::span<const line_row> author_lines();
std::span<const line_row> keyword_lines();
std::span<const button_row> web_buttons();

// The settings page's version line, not editable.
inline constexpr CRect version_rect{21, 557, 436, 573};
inline constexpr int32_t version_limit = 256;
std::string_view version_text();

// An editable line of an information page, placed at its entry.
void make_line(construction_plan& plan, const line_row& row);

} // namespace VST::quendel::info_pages
