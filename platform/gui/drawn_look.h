#pragma once
// The look the drawn dialogs, forms and file dialog share, so they read as one family.
#include "gui/geometry.h"

namespace platform::gui::drawn_look {

inline constexpr CColor window_colour{236, 236, 236, 255};
inline constexpr CColor border_colour{110, 110, 110, 255};
inline constexpr CColor text_colour{20, 20, 20, 255};
inline constexpr CColor button_colour{250, 250, 250, 255};
inline constexpr CCoord text_size = 11;
inline constexpr CCoord title_size = 13;

} // namespace platform::gui::drawn_look
