#pragma once
// The right-click menu of the `_ex` controls, written once for all of them. A right click on an
// enabled control marks it pressed (popup_active) and sets the drag flag, pops the shared menu
// up below the control's lower-left corner plus the menu offset, lets the frame do its pending
// idle work where the control wants it, clears both flags and marks the control for redraw; no
// move or up event follows. Every other click goes to the base control.
//
// Each form holds one reference of its menu from construction to destruction; a null menu is
// accepted and a right click on it shows nothing (handled).
#include <cstdint>
#include <utility>

#include "base/memory/intrusive_ptr.h"
#include "controls/control_bounds.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"

namespace VST::Controls {

using menu_ref = memory::intrusive_ptr<platform::option_menu::menu>;

// Pops the menu up at the view's frame origin + (left + offset x, bottom + offset y): the
// platform pop-up when the frame has a native view, else nothing. True when an item was chosen.
bool popup_below(platform::option_menu::menu& menu, CView& view, const CPoint& offset);

// When the style word's top bit keeps the menu off, or the menu opens on every right click.
enum class menu_switch { top_style_bit, always };

// The whole right click of an `_ex` control; answers handled with no further events.
CMouseEventResult run_context_menu(CVSTControl& control, platform::option_menu::menu* menu,
                                   const CPoint& offset, bool idle_after_popup);

template <class Base, menu_switch Switch, bool IdleAfterPopup> class context_menu_form : public Base {
public:
    template <class... BaseArgs>
    context_menu_form(const menu_ref& shared_menu, const CPoint& offset, BaseArgs&&... base_args)
        : Base(std::forward<BaseArgs>(base_args)...), menu(shared_menu), menu_offset(bounds::offset(offset)) {}

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override {
        if (!this->enabled) return this->disabled_click();
        const bool menu_on = Switch == menu_switch::always || (this->style & style::no_context_menu) == 0;
        if ((buttons & platform::gui::kRButton) && menu_on)
            return run_context_menu(*this, menu.get(), menu_offset, IdleAfterPopup);
        return Base::onMouseDown(where, buttons);
    }

    platform::option_menu::menu* get_menu() const { return menu.get(); }

    menu_ref menu;
    CPoint menu_offset;
};

} // namespace VST::Controls
