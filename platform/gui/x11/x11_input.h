#pragma once
// What X input events become in the toolkit: the button word of mouse events, wheel steps and
// the VST key record. Pure functions of the event's fields, so they are tested without a
// display.
//
// Buttons 1, 2 and 3 are the left, middle and right buttons; Ctrl is the command modifier (a
// Ctrl-click resets a control), Super the control modifier. Buttons 4 and 5 are the vertical
// wheel (+1 up, -1 down), 6 and 7 the horizontal one (axis 1).
#include <cstdint>

#include "vst/vst_interface.h"

namespace platform::gui::x11 {

// The modifier bits of the button word for an X state mask.
int32_t modifier_word(unsigned int state) noexcept;
// The button word of a motion: the buttons held and the modifiers.
int32_t motion_word(unsigned int state) noexcept;
// The button word of a press or release of the button: that button and the modifiers.
int32_t button_word(unsigned int button, unsigned int state) noexcept;

// Whether the button is a wheel button, and its axis and distance.
bool wheel_step(unsigned int button, int32_t& axis, float& distance) noexcept;

// The key record of a keysym: the virtual key when the keysym has one, else the Unicode
// character of the key; the modifier bits from the state.
VstKeyCode key_record(unsigned long keysym, unsigned int state) noexcept;
// The Unicode character a keysym types, or 0 for a function key.
int32_t keysym_character(unsigned long keysym) noexcept;

} // namespace platform::gui::x11
