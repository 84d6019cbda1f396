#pragma once
// What the gallery tests check of a page's drawing: that every bitmap it drew is one of the
// gallery catalogue's pictures.
#include <string>
#include <vector>

#include "control_gallery.h"
#include "gui/bitmap_recorder.h"

namespace gallery_checks {

// "page P draws a W x H bitmap ..." for each bitmap the recorder saw that the catalogue did not
// generate.
inline std::vector<std::string> foreign_bitmaps(const control_gallery::page& p,
                                                const platform::gui::bitmap_recorder& recorder,
                                                const control_gallery::pictures& skin) {
    std::vector<std::string> found;
    for (const auto& drawn : recorder.bitmaps())
        if (!skin.generated(drawn.bitmap))
            found.push_back("page \"" + p.name + "\" draws a " + std::to_string(drawn.width) + " x " +
                            std::to_string(drawn.height) + " bitmap that the gallery catalogue does not generate");
    return found;
}

} // namespace gallery_checks
