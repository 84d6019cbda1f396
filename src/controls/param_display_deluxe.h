#pragma once
// The value display: a parameter value shown as text (a frequency, a level, a time) through
// the owner's formatter. Dragging up and down steps the value in the parameter's own units
// with acceleration; a double click turns the display into a text field for typing a number.
// param_display_deluxe_ex adds a right-click menu. GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"

namespace VST::Controls {

namespace display_style {
inline constexpr uint32_t special_values_plain = 0x4000000;  // bit 26: -1 and -2 are ordinary values
} // namespace display_style

// What a derived display keeps with it; deleted with the display.
class display_attachment {
public:
    virtual ~display_attachment() = default;
};

// The leading decimal number of a typed text in the C conventions, whatever the process
// locale: leading blanks, a sign, digits with a point, an exponent. None when the text starts
// with no number; "inf" and "nan" are no numbers. Beyond the double range: the largest double.
std::optional<double> read_typed_number(std::string_view text);

class CVSTParamDisplayDeluxe : public text_edit {
public:
    CVSTParamDisplayDeluxe(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           CBitmap* bitmap0, double display_scale, double display_offset, double value_scale,
                           double value_offset, double drag_step, CBitmap* selection_bitmap, uint32_t style,
                           int32_t pixels_per_step, int32_t fine_pixels_per_step, const std::string& font_name,
                           const CColor& font_color, const CColor& back_color, const CColor& highlight_back_color,
                           const CPoint& text_offset, int32_t font_size, int32_t alignment,
                           string_convert convert, bool enabled, const CPoint& background_offset,
                           const CPoint& bitmap0_offset, const CPoint& selection_offset,
                           const CColor& active_font_color, CBitmap* alt_bitmap, const CPoint& alt_offset,
                           CBitmap* disabled_bitmap, const CPoint& disabled_offset, const std::string& text,
                           int32_t max_length, const CColor& extra_color, int32_t font_style, int32_t font_style2,
                           int32_t message_id, void* owner);
    ~CVSTParamDisplayDeluxe() override;

    void draw(CDrawContext* context) override;
    // A hidden display is never drawn, so it never asks to be.
    bool isDirty() const override { return isVisible() && text_edit::isDirty(); }
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this) && at_rest(); }
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool hitTest(const CPoint& where, int32_t buttons = -1) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    void takeFocus() override;
    // Applies a typed number, then ends editing. A text that is no number and none of the
    // display's own texts (its "off" at the bottom, say) counts as control value 0.
    void looseFocus() override;
    // The control value a typed text stands for, before clamping: a number through the
    // display's scale and offset, one of the display's own texts as the value it shows.
    double typed_value(std::string_view typed) const;
    int32_t onArrowKey(VstKeyCode& key) override;

    // Each redraws only on a change (colours compared byte by byte); the name always.
    virtual void setFontName(const std::string& name);
    virtual void setFontSize(int32_t size);
    virtual void setFontColor(const CColor& colour);
    virtual void setBackColor(const CColor& colour);
    virtual void setHighlightBackColor(const CColor& colour);
    virtual void setHoriAlign(int32_t align);
    // No redraw.
    virtual void setStringConvert(string_convert convert);
    void setActiveFontColor(const CColor& colour);
    // The colour of the value text.
    void set_value_text_colour(const CColor& colour) { setFontColor(colour); }

    // Inside the display's rectangle: the background, then the text ("--" for -1, nothing for
    // -2, else the text cut with "..." until it fits); records the display as drawn.
    void draw_string(CDrawContext* context, std::string_view shown);

    int32_t alignment;
    std::string font_name;
    CColor back_color;
    CColor highlight_back_color;
    CColor font_color;
    CColor active_font_color;
    double display_scale;
    double display_offset;
    int32_t font_size;
    double drag_step;
    int32_t pixels_per_step;
    int32_t fine_pixels_per_step;
    int32_t text_mode = 0;
    CBitmap* disabled_bitmap;  // retained
    CPoint disabled_offset;
    std::unique_ptr<display_attachment> attachment;
    CPoint last_point;
    int32_t last_buttons = 0;
    string_convert stringConvert;
    std::string convert_text;

protected:
    void gesture_cancelled() override;
    bool dragging() const { return popup_active && owns_tracking(); }

private:
    void draw_background(CDrawContext* context, double value);
    void report_change();
    // The formatter's text for the current value; empty without a formatter.
    std::string converted_text() const;
    bool converter_missing_logged_ = false;
};

class param_display_deluxe_ex : public CVSTParamDisplayDeluxe {
public:
    param_display_deluxe_ex(const CRect& size, CControlListener* listener, int32_t tag,
                            platform::option_menu::menu* menu, const CPoint& menu_offset, CBitmap* background,
                            CBitmap* bitmap0, double display_scale, double display_offset, double value_scale,
                            double value_offset, double drag_step, CBitmap* selection_bitmap, uint32_t style,
                            int32_t pixels_per_step, int32_t fine_pixels_per_step, const std::string& font_name,
                            const CColor& font_color, const CColor& back_color, const CColor& highlight_back_color,
                            const CPoint& text_offset, int32_t font_size, int32_t alignment, string_convert convert,
                            bool enabled, const CPoint& background_offset, const CPoint& bitmap0_offset,
                            const CPoint& selection_offset, const CColor& active_font_color, CBitmap* alt_bitmap,
                            const CPoint& alt_offset, CBitmap* disabled_bitmap, const CPoint& disabled_offset,
                            const std::string& text, int32_t max_length, const CColor& extra_color,
                            int32_t font_style, int32_t font_style2, int32_t message_id, void* owner);

    // A right click (not with style bit 31) pops the menu up below the display.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    memory::intrusive_ptr<platform::option_menu::menu> menu;
    CPoint menu_offset;
};

} // namespace VST::Controls
