// The toolkit's PNG reader on arbitrary bytes (library pictures are untrusted): it refuses or
// decodes, never crashes, leaks or takes pixel memory past its size bound; what decodes draws.
#include <cstddef>
#include <cstdint>

#include "gui/bitmap.h"
#include "gui/draw_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* bitmap = new platform::gui::CBitmap(10, 10);
    if (bitmap->loadFromPNGData(data, size)) {
        platform::gui::COffscreenContext context(16, 16);
        bitmap->setNoAlpha(false);
        bitmap->setTransparentColor(bitmap->getPixel(0, 0));
        bitmap->drawTransparent(&context, platform::gui::CRect(0, 0, 16, 16),
                                platform::gui::CPoint(bitmap->getWidth() / 2, bitmap->getHeight() / 2));
    }
    bitmap->forget();
    return 0;
}
