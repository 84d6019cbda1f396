#pragma once
// The left lists' tables (construct_left_lists.cpp): the scrolling frames of the lists of
// pages 1, 3 and 0 and the page-6 left panel's places. They are public so that the skin's checks
// can read which picture each part draws from where.
#include <cstdint>
#include <span>

#include "editor/core/construction_families.h"

namespace VST::quendel::left_lists {

enum class list_class { modules, alternates, legato, surround };

// A list in its scrolling frame: the frame's rectangle in its container and its picture (the
// container's bitmap at the frame's window position), the scroll bar's rectangle inside the
// frame and its ground, the list's rectangle inside the frame.
struct frame_row {
    int32_t entry;
    container_id into;
    CRect frame;
    picture frame_look;
    CRect bar;
    picture bar_look;
    list_class list;
    CRect list_rect;
};

std::span<const frame_row> frames();

// The scroll bars' handle in bitmap 2, the effect lists' own.
inline constexpr uint32_t handle_bitmap = 2;
inline constexpr CPoint handle_look{415, 1};
// The lists' row picture.
inline constexpr uint32_t row_bitmap = 32;

// The page-6 left panel: the mixer's options button, and the places of the selected-channels
// list (entry 328), its frame, list and scroll bar.
inline constexpr uint32_t panel_bitmap = 31;
inline constexpr CRect mixer_options_rect{10, 5, 97, 20};
inline constexpr CRect selected_channels_rect{11, 30, 311, 218};
inline constexpr CPoint selected_channels_look{11, 30};
inline constexpr CRect selected_channels_bar{291, 0, 300, 188};
inline constexpr CPoint selected_channels_bar_look{302, 30};

} // namespace VST::quendel::left_lists
