#include "vst/effect_editor.h"

namespace platform::vst {

bool effect_editor::getRect(ERect** rect) {
    if (!rect) return false;
    *rect = &rect_;
    return true;
}

bool effect_editor::open(void* parent) {
    // Without a parent window there is nothing to show the editor in.
    if (!parent) return false;
    system_window_ = parent;
    return true;
}

void effect_editor::close() { system_window_ = nullptr; }

} // namespace platform::vst
