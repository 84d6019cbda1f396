#include "gui/popup_menu.h"

#include <algorithm>
#include <climits>

#include "gui/frame.h"

namespace platform::gui {

const native_popup_menu::node* popup(CFrame* frame, const native_popup_menu::node& root, const CPoint& where) {
    if (!frame || !frame->hasNativeView()) return popup_unavailable(frame, root, where);
    const auto coordinate = [](CCoord c) { return int(std::clamp<CCoord>(c, INT_MIN, INT_MAX)); };
    return native_popup_menu::show(root, coordinate(where.x), coordinate(where.y));
}

const native_popup_menu::node* popup_unavailable(CFrame*, const native_popup_menu::node&, const CPoint&) {
    return nullptr;
}

} // namespace platform::gui
