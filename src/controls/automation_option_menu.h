#pragma once
// The option-menu control of an automatable parameter: its text colour shows the target's
// automation state (assigned, bypassed, unassigned; "learn" while a learn waits), and a right
// click opens the shared automation menu for the target instead of its own menu.
// obl_automation_vst_option_menu, used on custom control panels, is the delegate of its own
// menu and maps between its control value and the menu's item values. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/automation_access.h"
#include "controls/automation_options.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;

class automation_vst_option_menu : public VST::Controls::vst_option_menu {
public:
    automation_vst_option_menu(const CRect& size, VST::Controls::CControlListener* listener, int32_t tag,
                               CBitmap* background, CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                               const CColor& back_colour, const CColor& pressed_back_colour,
                               const std::string& font_name, const CColor& text_colour, const CPoint& text_offset,
                               int32_t font_size, int32_t text_align, platform::option_menu::menu* menu,
                               const std::string& initial_text, bool drag_stepping, int32_t step_pixels,
                               const CPoint& base_offset, const CPoint& pressed_offset,
                               const CColor& pressed_text_colour, const CPoint& disabled_offset,
                               const CPoint& popup_offset, automation_access* engine,
                               automation_options_ex* automation_menu, const automation_item& target,
                               const CColor& assigned_colour, const CColor& bypassed_colour,
                               const CColor& learn_colour, bool offer_custom_learn, bool offer_extended_entries,
                               bool automation_on);
    ~automation_vst_option_menu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    automation_access* engine;
    memory::intrusive_ptr<automation_options_ex> automation_menu;
    CPoint automation_menu_offset;
    automation_item target;
    CColor assigned_colour;
    CColor bypassed_colour;
    CColor unassigned_colour;
    CColor learn_colour;
    bool automation_on;
    bool offer_custom_learn;
    bool offer_extended_entries;

protected:
    bool shows_state() const { return automation_on && (style & VST::Controls::style::no_context_menu) == 0; }
};

class obl_automation_vst_option_menu : public automation_vst_option_menu,
                                       public platform::option_menu::menu_delegate {
public:
    using automation_vst_option_menu::automation_vst_option_menu;

    // The chosen item's value as the control's value; then the control's delegate is told.
    void menu_item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // Also selects the menu's item for the value.
    void setValue(float x) override;

    // The control value of an item value, and back; false when the range or step leave none.
    bool value_of_item(int32_t item_value, float& x) const;
    bool item_of_value(double v, int32_t& item_value) const;
};

} // namespace VST::quendel
