// The skin catalogue reader on arbitrary text: it refuses with a catalogue error or reads a
// catalogue whose every region lies inside its bitmap, whose button labels and disabled frames
// fit their frames and whose states fit their bitmap; small catalogues that read also paint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"

// fontconfig keeps a few bytes of its configuration parse until exit (labels are drawn in the
// bundle font); only allocations inside fontconfig are ignored.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quendel::skin;
    try {
        const catalogue skin = catalogue::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        int64_t pixels = 0;
        for (const bitmap_entry& b : skin.bitmaps()) {
            for (const region& r : b.regions) {
                const CRect f = r.footprint();
                if (f.left < 0 || f.top < 0 || f.right > b.width || f.bottom > b.height) std::abort();
                if (r.disabled >= r.frames || (r.labels.size() > 1 && int64_t(r.labels.size()) != r.frames)) std::abort();
            }
            if (int64_t(b.states.size()) * b.state_height > b.height) std::abort();
            pixels += b.width * b.height;
        }
        // Painting is slow next to reading; only small skins are painted.
        if (pixels <= 64 * 64)
            for (const bitmap_entry& b : skin.bitmaps()) (void)encode_png(paint_bitmap(b, "fuzz"));
    } catch (const catalogue_error&) {
    }
    return 0;
}
