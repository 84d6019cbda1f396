#pragma once
// The captions of the meters and the waveform pages.
#include <string>

#include "gallery_caption.h"

namespace control_gallery {

enum class label_look { caption, heading };

// Adds a label of the given width and one line's height at (x, y).
inline void add_label(CViewContainer& page, CCoord x, CCoord y, CCoord width, const std::string& text,
                      label_look kind = label_look::caption) {
    const bool heading = kind == label_look::heading;
    add_caption(page, platform::gui::CRect(x, y, x + width, y + (heading ? 15 : 12)), text, heading ? 11 : 9,
                heading ? platform::gui::CColor{235, 238, 242, 255} : platform::gui::CColor{176, 186, 198, 255},
                platform::gui::kLeftText, heading ? platform::gui::kBoldFace : platform::gui::kNormalFace);
}

} // namespace control_gallery
