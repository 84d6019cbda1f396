#pragma once
// The style word that every control of the library carries. One word for the whole family:
// each control reads only the bits it names below, so a bit may mean different things to
// different controls.
#include <cstdint>

namespace VST::Controls::style {

inline constexpr uint32_t horizontal_grow_right = 0x8;       // slider grows right; segments horizontal
inline constexpr uint32_t invert_x = 0x10;                   // pads, sliders, switches, buttons
inline constexpr uint32_t drag_up_increases = 0x20;          // knob linear drag; switch vertical
inline constexpr uint32_t invert_y = 0x40;                   // pads, knob, sliders, switches, buttons
inline constexpr uint32_t no_text = 0x800;                   // value display: background only
inline constexpr uint32_t no_text_at_all = 0x1000;           // value display, option menu: no text
inline constexpr uint32_t no_mouse = 0x4000;                 // stepping off; switches, displays, menus: mouse ignored
inline constexpr uint32_t no_stepping = 0x8000;              // keyboard stepping off
inline constexpr uint32_t reverse_drag = 0x10000;            // value display, option menu: drag the other way
inline constexpr uint32_t no_default_click = 0x40000;        // command-click does not reset to the default
inline constexpr uint32_t handle_alpha_blend = 0x80000;      // handle drawn alpha-blended with `alpha`
inline constexpr uint32_t cut_text_front = 0x400000;         // option menu: a long text loses its beginning
inline constexpr uint32_t disabled_look = 0x800000;          // buttons, displays, option menus: disabled bitmap
inline constexpr uint32_t mouseable_area_only = 0x1000000;   // option menu: clicks outside the mouseable area ignored
inline constexpr uint32_t kick_on_click = 0x2000000;         // kick button: press and release on the click
inline constexpr uint32_t jump_to_click = 0x4000000;         // knob jumps to the click; buttons act on the click
inline constexpr uint32_t reverse_steps = 0x8000000;         // option menu: every step reversed
inline constexpr uint32_t spring_back = 0x10000000;          // knob returns to the default at mouse-up
inline constexpr uint32_t auto_repeat = 0x20000000;          // kick button repeats; slider bar from the centre
inline constexpr uint32_t bar_mode = 0x40000000;             // slider bar; on/off undefined state in frame 1
inline constexpr uint32_t no_context_menu = 0x80000000u;     // right-click forms: no menu; kick: tell at release

} // namespace VST::Controls::style
