// Gallery page 6: pads, curve and envelope displays. Its pictures are bitmaps 600 to 699 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page pads_and_envelopes_page() {
    return {"pads_and_envelopes", "Pads, curve and envelope displays", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
