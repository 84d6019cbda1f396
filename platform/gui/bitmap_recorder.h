#pragma once
// Learning which bitmaps a drawing uses: while a recorder is installed on a thread, every
// CBitmap drawn on that thread (plain, transparent or blended, into a frame's context or into
// any offscreen context) is reported to it once, with its size at the first draw. Without a
// recorder a draw costs one thread-local read.
//
// What counts: a CBitmap is a picture wherever its pixels came from (a file, a resource, PNG
// bytes, pixels), so it is reported. A control's own offscreen drawing is not a picture: an
// offscreen context that a control draws into and copies back (COffscreenContext::copyFrom)
// is not a CBitmap and is not reported; the bitmaps drawn into it are, as they are drawn.
//
// Recorders nest: the innermost one on the thread records, and the one it replaced records
// again once it is gone. GUI thread only; a recorder stays on the thread that made it.
#include <vector>

#include "gui/geometry.h"

namespace platform::gui {

class CBitmap;

class bitmap_recorder {
public:
    struct drawn {
        const CBitmap* bitmap;
        CCoord width;
        CCoord height;
    };

    bitmap_recorder();
    ~bitmap_recorder();
    bitmap_recorder(const bitmap_recorder&) = delete;
    bitmap_recorder& operator=(const bitmap_recorder&) = delete;

    // Each bitmap drawn while this recorder was the thread's, once, in the order of first draw.
    const std::vector<drawn>& bitmaps() const { return drawn_; }
    bool saw(const CBitmap* bitmap) const;

    // Called by CBitmap's draws.
    static void report(const CBitmap& bitmap);

private:
    void add(const CBitmap& bitmap);

    bitmap_recorder* previous_;
    std::vector<drawn> drawn_;
};

} // namespace platform::gui
