#pragma once
// The browser page's tables (page 5), one row per control in the order the area
// builds them (construct_browser_page.cpp): the type tabs and the navigation, the search and
// filter controls and the scanning picture of the top bar; each browser type's list with its
// headline and scroll bars; the two layouts of the bottom bar; and the controls the same run
// makes on other pages (the recent layer searches, the layer switches of pages 2 and 3).
// Public so that the skin's checks can read which picture each control draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construct_left_column.h"

namespace VST::quendel::browser_page {

using left_column::button_row;
using left_column::colour_ref;

// The browser types as the holder numbers them.
enum browser_type : int32_t { layers = 0, layer_sets = 1, projects = 2, sections = 3, audio_files = 4, midi_files = 5 };

// A type tab: an on/off button of bitmap 10 whose two images lie 15 rows apart.
struct tab_row {
    int32_t tag;
    CRect rect;
    CPoint first_image;
    browser_type type;
};

// One type's list, its scroll bars and headline, with the class names of the kinds that have
// not landed.
struct list_set_row {
    browser_type type;
    int32_t list_entry;
    int32_t vertical_tag;
    int32_t headline_tag;
    int32_t horizontal_tag;
    const char* list_class;
    const char* headline_class;
    const char* model_class;
};

// Whose model an option menu of the page pops up.
enum class page_menu_model {
    recent_searches,
    import_menu,
    browser_key,
    preview_midi_speed,
    batch_menu,
    layers_recent_searches,
};

// The option menus of bitmap 10 (and -563 of bitmap 2 in the top-left panel).
struct page_menu_row {
    int32_t tag;
    container_id into;
    CRect rect;
    picture normal;
    uint32_t pressed_bitmap;  // 0: none
    CPoint pressed_look;      // the image while pressed
    CPoint hover_look;
    CPoint disabled_look;
    uint32_t style;
    colour_ref text;
    colour_ref hover_text;
    CPoint text_offset;
    int32_t align;
    page_menu_model model;
    const char* caption;
    bool drag_stepping;
    int32_t step_pixels;
};

std::span<const tab_row> tabs();
std::span<const list_set_row> list_sets();
// The page's kick and on/off buttons (top bar, bottom bar), then -607 to -609 of pages 2 and 3.
std::span<const button_row> buttons();
std::span<const page_menu_row> menus();

inline constexpr uint32_t page_bitmap = 9;
inline constexpr uint32_t sheet_bitmap = 10;
inline constexpr uint32_t list_bitmap = 85;
inline constexpr uint32_t handle_bitmap = 2;

// The filter display -543.
inline constexpr int32_t filter_tag = -543;
inline constexpr CRect filter_rect{482, 5, 569, 20};
inline constexpr CPoint filter_look{1, 67};
inline constexpr CPoint filter_pressed_look{1, 82};

// The search field -545.
inline constexpr int32_t search_tag = -545;
inline constexpr CRect search_rect{386, 34, 553, 49};
inline constexpr CPoint search_look{341, 67};
inline constexpr CPoint search_edit_look{341, 82};
inline constexpr int32_t search_length = 31;

// The path line -547, on the page's own picture.
inline constexpr int32_t path_tag = -547;
inline constexpr CRect path_rect{160, 34, 344, 49};

// The scanning picture -598: twelve frames of 16 rows at twelve per second, the still image
// below them.
inline constexpr int32_t scanning_tag = -598;
inline constexpr CRect scanning_rect{346, 34, 362, 50};
inline constexpr CPoint scanning_origin{571, 1};
inline constexpr int32_t scanning_frames = 12;
inline constexpr int32_t scanning_frame_step = 16;
inline constexpr int32_t scanning_rate = 12;

// Every type's set at the same place.
inline constexpr CRect list_rect{6, 77, 557, 558};
inline constexpr int32_t list_event = 0x10038;
inline constexpr CRect vertical_bar_rect{558, 78, 567, 557};
inline constexpr CPoint vertical_handle{415, 1};
inline constexpr CRect horizontal_bar_rect{7, 559, 556, 568};
inline constexpr CPoint horizontal_handle{425, 1};
inline constexpr CRect headline_rect{6, 61, 568, 76};
inline constexpr CPoint headline_pieces{1, 78};
inline constexpr CPoint headline_arrows{23, 78};
inline constexpr CPoint headline_separator{38, 78};
inline constexpr int32_t headline_cap_width = 7;
inline constexpr int32_t headline_arrow_width = 7;

// The preview volume -565: -120 dB to 0 dB in tenths.
inline constexpr int32_t volume_tag = -565;
inline constexpr CRect volume_rect{174, 573, 289, 588};
inline constexpr CPoint volume_look{1, 98};
inline constexpr CPoint volume_edit_look{1, 113};
inline constexpr float volume_default = 0.95f;

// The batch text -604.
inline constexpr int32_t batch_text_tag = -604;
inline constexpr CRect batch_text_rect{137, 573, 253, 588};
inline constexpr CPoint batch_text_look{130, 129};
inline constexpr CPoint batch_text_edit_look{130, 144};
inline constexpr int32_t batch_text_length = 128;

} // namespace VST::quendel::browser_page
