#pragma once
// The captions of the gallery pages of knobs and sliders and of text fields.
#include <string>

#include "gallery_caption.h"

namespace control_gallery {

inline constexpr platform::gui::CColor state_label_colour{170, 180, 192, 255};
inline constexpr platform::gui::CColor heading_label_colour{240, 180, 60, 255};

// A state's caption (9 px) with its top-left corner at x, y.
inline void add_state_label(platform::gui::CViewContainer& page, const std::string& text, platform::gui::CCoord x,
                            platform::gui::CCoord y, platform::gui::CCoord width) {
    add_caption(page, platform::gui::CRect(x, y, x + width, y + 12), text, 9, state_label_colour);
}

// A control's heading (11 px, bold colour) with its top-left corner at x, y.
inline void add_heading(platform::gui::CViewContainer& page, const std::string& text, platform::gui::CCoord x,
                        platform::gui::CCoord y, platform::gui::CCoord width) {
    add_caption(page, platform::gui::CRect(x, y, x + width, y + 14), text, 11, heading_label_colour);
}

} // namespace control_gallery
