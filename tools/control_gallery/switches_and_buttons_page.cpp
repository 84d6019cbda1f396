// Gallery page 2: switches and buttons. Its pictures are bitmaps 200 to 299 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page switches_and_buttons_page() {
    return {"switches_and_buttons", "Switches and buttons", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
