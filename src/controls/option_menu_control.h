#pragma once
// The controls that show an option menu in the editor. dynamic_option_menu_ex is a button,
// drawn from a bitmap or a colour, that pops its shared menu up when clicked. vst_option_menu
// also shows the selected item's text fitted into its rectangle: a click opens the menu on
// the next update, a press held 800 ms opens it while held, a vertical drag steps through the
// values, and a Command-click selects the menu's default. Each holds one reference of its menu.
//
// The base control's offsets are used as: bitmap_offsets 0 the background offset, 1 the text
// offset, 2 the base offset, 3 the pressed offset; bitmap slot 3 is the pressed bitmap.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"

namespace VST::Controls {

class dynamic_option_menu_ex : public CVSTControl {
public:
    dynamic_option_menu_ex(const CRect& size, CControlListener* listener, int32_t tag, platform::option_menu::menu* menu,
                           CBitmap* background, CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                           const CColor& back_colour, const CColor& pressed_back_colour, const std::string& font_name,
                           const CColor& text_colour, const CPoint& text_offset, int32_t font_size,
                           int32_t text_align, const CPoint& base_offset, const CPoint& pressed_offset,
                           const CColor& pressed_text_colour, const CPoint& disabled_offset,
                           const CPoint& popup_offset);
    ~dynamic_option_menu_ex() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const int32_t& buttons) override;
    void update(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this); }
    // Arrow keys do not change an option menu.
    int32_t onArrowKey(VstKeyCode& key) override;

    // Opens the menu at frame origin + (left + popup_offset x, bottom + popup_offset y): the
    // platform pop-up when the frame has a native view, else nothing. True when chosen.
    bool popup_menu();
    // The pressed bitmap (at the pressed offset) while pressed, else the background (at the
    // background offset, or disabled_offset when disabled with style bit 0x800000); without a
    // bitmap the pressed or normal colour.
    void draw_background(CDrawContext* context);

    platform::option_menu::menu* get_menu() const { return menu.get(); }

    memory::intrusive_ptr<platform::option_menu::menu> menu;
    CColor back_colour;
    CColor pressed_back_colour;
    std::string font_name;
    CColor text_colour;
    int32_t font_size;
    int32_t text_align;
    CColor pressed_text_colour;
    CPoint disabled_offset;
    CPoint popup_offset;

protected:
    // The deferred pop-up of the update pass: flags set around it, the control and its menu
    // held across it; the listener is told of a choice while the control is still in the tree.
    bool run_popup();
};

class vst_option_menu : public dynamic_option_menu_ex {
public:
    static constexpr int32_t hold_ms = 800;
    static constexpr CCoord drag_start_pixels = 2;

    vst_option_menu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                    CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style, const CColor& back_colour,
                    const CColor& pressed_back_colour, const std::string& font_name, const CColor& text_colour,
                    const CPoint& text_offset, int32_t font_size, int32_t text_align,
                    platform::option_menu::menu* menu, const std::string& initial_text, bool drag_stepping,
                    int32_t step_pixels, const CPoint& base_offset, const CPoint& pressed_offset,
                    const CColor& pressed_text_colour, const CPoint& disabled_offset, const CPoint& popup_offset,
                    const CRect& text_rect);
    ~vst_option_menu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const int32_t& buttons) override;
    void update(CDrawContext* context) override;
    // Without a click or pop-up waiting, update only reads the menu's text.
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this) && !click_pending && !popup_pending; }

    // The text cut to fit rect with "..." (at its end, or at its beginning with style bit
    // 0x400000), whole characters only; nothing when not even one character fits.
    void draw_fitted_text(CDrawContext* context, std::string_view text, const CRect& rect, bool opaque,
                          int32_t align);
    // text_rect, or when that is empty the control's rectangle moved by the text offset and
    // clipped to the control.
    CRect text_area() const;

    std::string text;
    // Shown while the menu's own text is empty (none by default).
    std::string empty_text;
    bool drag_stepping;
    int32_t step_pixels;
    CRect text_rect;
    bool dragging = false;
    int32_t hold_deadline = 0;
    CPoint down_point;
    bool popup_pending = false;
    bool click_pending = false;
    CPoint last_point;

protected:
    void gesture_cancelled() override;

private:
    // Tells the frame when a click or pop-up began or stopped waiting, at the end of a scope.
    class waiting_watch;
    // Calls select_next n times (select_previous -n times), reversed by style bit 0x8000000.
    void step(int32_t n);
    bool hold_expired() const;
};

} // namespace VST::Controls
