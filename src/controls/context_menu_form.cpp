#include "controls/context_menu_form.h"

#include "gui/frame.h"

namespace VST::Controls {

bool popup_below(platform::option_menu::menu& menu, CView& view, const CPoint& offset) {
    const CPoint origin = view.getFrameOrigin();
    const CRect& size = view.getViewSize();
    const CPoint point(origin.x + size.left + offset.x, origin.y + size.bottom + offset.y);
    platform::gui::CFrame* frame = view.getFrame();
    if (frame && frame->hasNativeView()) return menu.popup(frame, point);
    return menu.popup_unavailable(frame, point);
}

CMouseEventResult run_context_menu(CVSTControl& control, platform::option_menu::menu* menu,
                                   const CPoint& offset, bool idle_after_popup) {
    if (!menu) return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // An item action may take the control out of the tree, drop the menu or close the editor.
    platform::gui::held_views held;
    held.add(&control);
    platform::gui::CFrame* frame = control.getFrame();
    if (frame) held.add(frame);
    menu_ref held_menu(menu);
    {
        // Cleared however the pop-up ends, an item action's exception included.
        struct pressed_scope {
            CVSTControl& control;
            explicit pressed_scope(CVSTControl& c) : control(c) {
                control.popup_active = true;
                control_tracking = 1;
            }
            ~pressed_scope() {
                control_tracking = 0;
                control.popup_active = false;
            }
        } pressed(control);
        popup_below(*menu, control, offset);
        if (idle_after_popup && frame && control.getFrame() == frame) frame->doIdleStuff();
    }
    control.setDirty(true);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VST::Controls
