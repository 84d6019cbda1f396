// Gallery page 8: keyboard strip, key pads and layer-set grid. Its pictures are bitmaps 800 to 899 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page keyboard_page() {
    return {"keyboard", "Keyboard strip, key pads and layer-set grid", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
