// Gallery page 7: waveform. Its pictures are bitmaps 700 to 799 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page waveform_page() {
    return {"waveform", "Waveform", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
