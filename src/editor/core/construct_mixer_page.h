#pragma once
// The mixer page's places, as the area builds them (construct_mixer_page.cpp): the row of
// channel strips in the channel panel and the channel and group lists of the upper panel.
// They are public so that the skin's checks can read which picture each view draws from where.
#include <cstdint>

#include "gui/geometry.h"

namespace VST::quendel::mixer_page {

using platform::gui::CPoint;
using platform::gui::CRect;

// The construction's layout of the channel panel and of the row in it; the full update's
// layouts move and resize the row from here.
inline constexpr CRect channel_panel_rect{320, 221, 893, 646};
inline constexpr CRect channel_row_rect{1, 0, 572, 418};
inline constexpr CPoint channel_row_ground{6, 221};

inline constexpr int32_t channel_row_entry = 240;
inline constexpr uint32_t mixer_bitmap = 31;
inline constexpr CRect channel_row_bar{6, 409, 892, 418};
inline constexpr CPoint channel_row_bar_ground{6, 630};

// Each strip's own effect column.
inline constexpr CRect strip_effect_bar{334, 1, 343, 382};
inline constexpr CPoint strip_effect_bar_ground{563, 211};

// The lists of the upper panel, their inner lists and scroll bars, and their grounds.
inline constexpr int32_t channel_list_entry = 260;
inline constexpr CRect channel_list_rect{289, 3, 568, 169};
inline constexpr CPoint channel_list_ground{609, 52};
inline constexpr CPoint channel_list_rows_ground{600, 79};
inline constexpr CPoint channel_list_bar_ground{878, 79};
inline constexpr int32_t group_list_entry = 261;
inline constexpr CRect group_list_rect{5, 3, 283, 169};
inline constexpr CPoint group_list_ground{325, 52};
inline constexpr CPoint group_list_rows_ground{316, 79};
inline constexpr CPoint group_list_bar_ground{594, 79};
inline constexpr CRect list_rows_rect{1, 27, 269, 166};
inline constexpr CRect list_bar_rect{269, 27, 278, 166};

// The list-panel button that the channel list builds inside itself.
inline constexpr int32_t list_panel_button_entry = 315;
inline constexpr CRect list_panel_button_rect{209, 0, 279, 15};
inline constexpr CPoint list_panel_button_look{1, 1};
inline constexpr uint32_t list_panel_button_bitmap = 32;

} // namespace VST::quendel::mixer_page
