#include "gui/bitmap_recorder.h"

#include <algorithm>

#include "gui/bitmap.h"

namespace platform::gui {

namespace {
thread_local bitmap_recorder* installed = nullptr;
}

bitmap_recorder::bitmap_recorder() : previous_(installed) { installed = this; }

bitmap_recorder::~bitmap_recorder() { installed = previous_; }

bool bitmap_recorder::saw(const CBitmap* bitmap) const {
    return std::any_of(drawn_.begin(), drawn_.end(), [&](const drawn& d) { return d.bitmap == bitmap; });
}

void bitmap_recorder::report(const CBitmap& bitmap) {
    if (installed) installed->add(bitmap);
}

void bitmap_recorder::add(const CBitmap& bitmap) {
    if (!saw(&bitmap)) drawn_.push_back({&bitmap, bitmap.getWidth(), bitmap.getHeight()});
}

} // namespace platform::gui
