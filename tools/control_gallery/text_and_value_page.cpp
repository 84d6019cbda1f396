// Gallery page 3: text fields and value displays. Its pictures are bitmaps 300 to 399 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page text_and_value_page() {
    return {"text_and_value", "Text fields and value displays", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
