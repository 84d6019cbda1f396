#pragma once
// Where the editor pops a menu up: on the frame's native view when it has one (an opened
// frame on any port, the headless one included), else nowhere.
#include "gui/geometry.h"
#include "ui/native_popup_menu.h"

namespace platform::gui {

class CFrame;

// Shows the tree at the point (window coordinates) and answers the chosen node, or null when
// the pop-up was dismissed or the frame has no native view.
const native_popup_menu::node* popup(CFrame* frame, const native_popup_menu::node& root, const CPoint& where);
// For a frame without a native view: shows nothing and chooses nothing.
const native_popup_menu::node* popup_unavailable(CFrame* frame, const native_popup_menu::node& root,
                                                 const CPoint& where);

} // namespace platform::gui
