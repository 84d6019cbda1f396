// Gallery page 4: option and key menus. Its pictures are bitmaps 400 to 499 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page menus_page() {
    return {"menus", "Option and key menus", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
