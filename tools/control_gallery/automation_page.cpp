// Gallery page 9: automation looks. Its pictures are bitmaps 900 to 999 of the gallery
// catalogue.
#include "control_gallery.h"

namespace control_gallery {

page automation_page() {
    return {"automation", "Automation looks", page_width, page_height,
            [](CViewContainer&, const pictures&) -> std::unique_ptr<page_state> { return nullptr; }};
}

} // namespace control_gallery
