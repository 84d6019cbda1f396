#include "gui/x11/x11_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "gui/geometry.h"

namespace platform::gui::x11 {

namespace {

// Virtual keys past the ones vst_interface.h names: the keypad.
constexpr unsigned char vkey_numpad0 = 24;
constexpr unsigned char vkey_add = 35;
constexpr unsigned char vkey_decimal = 36;
constexpr unsigned char vkey_subtract = 37;
constexpr unsigned char vkey_divide = 39;

unsigned char virtual_key(unsigned long keysym) noexcept {
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<unsigned char>(vkey_numpad0 + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_BackSpace: return VKEY_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VKEY_TAB;
    case XK_Return: return VKEY_RETURN;
    case XK_Escape: return VKEY_ESCAPE;
    case XK_space: return VKEY_SPACE;
    case XK_End:
    case XK_KP_End: return VKEY_END;
    case XK_Home:
    case XK_KP_Home: return VKEY_HOME;
    case XK_Left:
    case XK_KP_Left: return VKEY_LEFT;
    case XK_Up:
    case XK_KP_Up: return VKEY_UP;
    case XK_Right:
    case XK_KP_Right: return VKEY_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VKEY_DOWN;
    case XK_Page_Up:
    case XK_KP_Page_Up: return VKEY_PAGEUP;
    case XK_Page_Down:
    case XK_KP_Page_Down: return VKEY_PAGEDOWN;
    case XK_KP_Enter: return VKEY_ENTER;
    case XK_Delete:
    case XK_KP_Delete: return VKEY_DELETE;
    case XK_KP_Add: return vkey_add;
    case XK_KP_Decimal:
    case XK_KP_Separator: return vkey_decimal;
    case XK_KP_Subtract: return vkey_subtract;
    case XK_KP_Divide: return vkey_divide;
    default: return 0;
    }
}

} // namespace

int32_t modifier_word(unsigned int state) noexcept {
    int32_t word = 0;
    if (state & ShiftMask) word |= kShift;
    if (state & ControlMask) word |= kCommand;
    if (state & Mod1Mask) word |= kAlt;
    if (state & Mod4Mask) word |= kControl;
    return word;
}

int32_t motion_word(unsigned int state) noexcept {
    int32_t word = modifier_word(state);
    if (state & Button1Mask) word |= kLButton;
    if (state & Button2Mask) word |= kMButton;
    if (state & Button3Mask) word |= kRButton;
    return word;
}

int32_t button_word(unsigned int button, unsigned int state) noexcept {
    int32_t word = modifier_word(state);
    switch (button) {
    case Button1: word |= kLButton; break;
    case Button2: word |= kMButton; break;
    case Button3: word |= kRButton; break;
    default: break;
    }
    return word;
}

bool wheel_step(unsigned int button, int32_t& axis, float& distance) noexcept {
    switch (button) {
    case 4: axis = 0, distance = 1.0f; return true;
    case 5: axis = 0, distance = -1.0f; return true;
    case 6: axis = 1, distance = 1.0f; return true;
    case 7: axis = 1, distance = -1.0f; return true;
    default: return false;
    }
}

int32_t keysym_character(unsigned long keysym) noexcept {
    // Latin-1 keysyms are their code points; Unicode keysyms carry theirs below 0x01000000.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return int32_t(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) return int32_t(keysym - 0x01000000);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return int32_t('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Multiply: return '*';
    case XK_KP_Divide: return '/';
    case XK_KP_Decimal: return '.';
    case XK_KP_Space: return ' ';
    default: return 0;
    }
}

VstKeyCode key_record(unsigned long keysym, unsigned int state) noexcept {
    VstKeyCode key{};
    key.virt = virtual_key(keysym);
    // The keypad's digits and signs carry their character too, so a number field reads them.
    if (key.virt == 0 || key.virt >= vkey_numpad0 || key.virt == VKEY_SPACE) key.character = keysym_character(keysym);
    if (state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
    if (state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
    if (state & ControlMask) key.modifier |= MODIFIER_COMMAND;
    if (state & Mod4Mask) key.modifier |= MODIFIER_CONTROL;
    return key;
}

} // namespace platform::gui::x11
