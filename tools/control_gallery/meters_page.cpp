// Gallery page 5: meters, peak lamp, layer meter and ruler. Its pictures are bitmaps 500 to 599 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page meters_page() {
    return {"meters", "Meters, peak lamp, layer meter and ruler", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
