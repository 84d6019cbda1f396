// X input translated into the toolkit's button words, wheel steps and VST key records.
#include "gui/x11/x11_input.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "gui/geometry.h"

namespace {

using namespace platform::gui;
using namespace platform::gui::x11;

TEST(X11Input, ButtonAndModifierStatesBecomeButtonWords) {
    struct row {
        unsigned int button;
        unsigned int state;
        int32_t word;
    };
    const row rows[] = {
        {Button1, 0, kLButton},
        {Button2, 0, kMButton},
        {Button3, 0, kRButton},
        {Button1, ShiftMask, kLButton | kShift},
        {Button1, ControlMask, kLButton | kCommand},  // Ctrl-click resets a control
        {Button1, Mod1Mask, kLButton | kAlt},
        {Button1, Mod4Mask, kLButton | kControl},
        {Button3, ShiftMask | ControlMask | Mod1Mask | Mod4Mask, kRButton | kShift | kCommand | kAlt | kControl},
        // Caps Lock and Num Lock are no modifiers; a press names only its own button.
        {Button1, LockMask | Mod2Mask | Button3Mask, kLButton},
    };
    for (const row& r : rows) EXPECT_EQ(button_word(r.button, r.state), r.word) << r.button << " " << r.state;

    EXPECT_EQ(motion_word(Button1Mask | Button3Mask | ShiftMask), kLButton | kRButton | kShift);
    EXPECT_EQ(motion_word(Button2Mask), kMButton);
    EXPECT_EQ(motion_word(0), 0);
}

TEST(X11Input, WheelButtonsBecomeDistances) {
    struct row {
        unsigned int button;
        bool wheel;
        int32_t axis;
        float distance;
    };
    const row rows[] = {{4, true, 0, 1.0f},  {5, true, 0, -1.0f}, {6, true, 1, 1.0f},
                        {7, true, 1, -1.0f}, {1, false, 0, 0.0f}, {8, false, 0, 0.0f}};
    for (const row& r : rows) {
        int32_t axis = -9;
        float distance = -9;
        EXPECT_EQ(wheel_step(r.button, axis, distance), r.wheel) << r.button;
        if (!r.wheel) continue;
        EXPECT_EQ(axis, r.axis) << r.button;
        EXPECT_EQ(distance, r.distance) << r.button;
    }
}

TEST(X11Input, KeysymsBecomeKeyRecords) {
    struct row {
        unsigned long keysym;
        int virt;
        int32_t character;
    };
    const row rows[] = {
        {XK_BackSpace, 1, 0},  {XK_Tab, 2, 0},        {XK_Return, 4, 0},     {XK_Escape, 6, 0},
        {XK_space, 7, ' '},    {XK_End, 9, 0},        {XK_Home, 10, 0},      {XK_Left, 11, 0},
        {XK_Up, 12, 0},        {XK_Right, 13, 0},     {XK_Down, 14, 0},      {XK_KP_Enter, 19, 0},
        {XK_Delete, 22, 0},    {XK_KP_0, 24, '0'},    {XK_KP_5, 29, '5'},    {XK_KP_9, 33, '9'},
        {XK_KP_Add, 35, '+'},  {XK_KP_Decimal, 36, '.'}, {XK_KP_Subtract, 37, '-'}, {XK_KP_Divide, 39, '/'},
        {XK_a, 0, 'a'},        {XK_A, 0, 'A'},        {XK_adiaeresis, 0, 0xe4},
        {0x010020ac, 0, 0x20ac},  // the euro sign as a Unicode keysym
        {XK_F1, 0, 0},         {XK_Shift_L, 0, 0},
    };
    for (const row& r : rows) {
        const VstKeyCode key = key_record(r.keysym, 0);
        EXPECT_EQ(key.virt, r.virt) << std::hex << r.keysym;
        EXPECT_EQ(key.character, r.character) << std::hex << r.keysym;
        EXPECT_EQ(key.modifier, 0) << std::hex << r.keysym;
    }
    const VstKeyCode all = key_record(XK_z, ShiftMask | Mod1Mask | ControlMask | Mod4Mask);
    EXPECT_EQ(all.modifier, MODIFIER_SHIFT | MODIFIER_ALTERNATE | MODIFIER_COMMAND | MODIFIER_CONTROL);
    // Ctrl-z still types 'z', not a control character.
    EXPECT_EQ(key_record(XK_z, ControlMask).character, 'z');
}

} // namespace
