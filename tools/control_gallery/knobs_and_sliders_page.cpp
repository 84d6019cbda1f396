// Gallery page 1: knobs and sliders. Its pictures are bitmaps 100 to 199 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page knobs_and_sliders_page() {
    return {"knobs_and_sliders", "Knobs and sliders", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
