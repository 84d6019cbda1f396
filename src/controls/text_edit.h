#pragma once
// The editor's single-line text field: names, search fields, panel text fields, and the typing
// mode of every value display. A click enters edit mode (caret, selection, clipboard); the
// result goes to the listener when editing ends, or while typing when style bit 20 asks.
//
// Positions and lengths count bytes, but every caret move, deletion and cut steps over whole
// UTF-8 characters. Times are the toolkit's wrapping millisecond ticks. GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/vst_control.h"

namespace VST::Controls {

namespace text_style {
inline constexpr uint32_t edit_on_double_click = 0x2000;   // bit 13: only a double click starts editing
inline constexpr uint32_t report_while_typing = 0x100000;  // bit 20: report 300 ms, settle 2 s after a key
inline constexpr uint32_t message_when_unchanged = 0x8000000;  // bit 27: message_id when nothing changed
} // namespace text_style

// Where a string of that width starts inside a field of that width: alignment 0 left, 1 centre
// (half the free space, rounded down), 2 right.
CCoord alignment_offset(CCoord field_width, CCoord string_width, int32_t align);

class text_edit : public CVSTControl {
public:
    static constexpr int32_t caret_phase_ms = 200;
    static constexpr int32_t caret_restart_ms = 400;
    static constexpr int32_t report_delay_ms = 300;
    static constexpr int32_t settle_delay_ms = 2000;

    // No alternative bitmap: bitmaps 3 and its offset stand in.
    text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
              const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
              const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset,
              const CColor& text_color, const CColor& selected_text_color, const CColor& background_color,
              const CColor& selection_color, const CColor& extra_color, uint32_t style, bool enabled,
              const std::string& text, int32_t max_length, const std::string& font_name, int32_t font_size,
              const CPoint& text_offset, int32_t alignment, int32_t font_style, int32_t font_style2,
              CBitmap* alt_bitmap, const CPoint& alt_offset, int32_t message_id, void* owner,
              const std::string& hint_text);
    ~text_edit() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // The rectangle with its right and bottom edges; never while disabled.
    bool hitTest(const CPoint& where, int32_t buttons = -1) override;
    // 1 when taken; -1 while disabled or not editing.
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    void looseFocus() override;
    void takeFocus() override;
    bool takesTyping() const override { return editing; }
    // Caret blink and the delayed report and settle, while editing.
    void update(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this) && at_rest(); }
    // No edit, report or settle waits: update has nothing to do.
    bool at_rest() const { return !editing && !report_pending && settled; }
    int32_t onArrowKey(VstKeyCode& key) override;

    // Background, selection, text and caret, clipped to the field.
    virtual void draw_text(CDrawContext* context);
    // Runs when editing ends and, with style bit 20, 2 s after the last key.
    virtual void text_settled() {}

    // Replaces the text and its edit copy, and redraws; a text longer than max_length bytes is
    // cut at the last character boundary within it.
    void set_text(const std::string& new_text);
    const std::string& get_text() const { return text; }

    // Width of the first n bytes of s in the field's font, plus the alignment's offset inside
    // the field; all widths are 0 without a context.
    CCoord get_text_x(CDrawContext* context, std::string_view s, size_t n, int32_t align) const;
    // The rectangle the whole of s takes, placed with the alignment and the text offset.
    CRect text_rect(CDrawContext* context, std::string_view s) const;
    // The caret position for a click at x: the nearest character boundary.
    int32_t char_index_at(CDrawContext* context, CCoord x) const;

    int32_t alignment;
    int32_t font_size;
    std::string font_name;
    CColor text_color;
    CColor selected_text_color;
    CColor background_color;
    CColor selection_color;
    CColor extra_color;
    std::string text;
    std::string saved_text;
    bool modified = false;
    int32_t max_length;
    int32_t caret = 0;
    int32_t selection_start = -1;
    int32_t selection_end = -1;
    bool editing = false;
    bool caret_visible = false;
    int32_t caret_time = 0;
    int32_t font_style;
    int32_t font_style2;
    CBitmap* alt_bitmap;  // retained
    CPoint alt_offset;
    int32_t message_id;
    void* owner;
    bool report_pending = false;
    int32_t idle_time = 0;
    bool settled = true;
    std::string hint_text;

protected:
    CCoord string_width(CDrawContext* context, std::string_view s) const;
    // A set selection that is not empty.
    bool has_selection() const { return selection_start != -1 && selection_start != selection_end; }
    // Removes the selection; false when none is set (the caller then deletes a character).
    bool erase_selection();
    void insert_char(char c);
    void insert_text(std::string_view pasted);
    void restart_caret();
    void restart_idle_timer();
    // Starts edit mode through the frame, so that the field that had the focus lets it go.
    void start_editing();

private:
    enum class key_action {
        backspace, commit, erase_forward, escape, home, end, right, left, full_stop, minus, plus, slash,
        insert_character, space, keypad_digit, select_all, copy, paste, cut, insert_letter, ignore
    };
    struct code_range {
        int32_t first = 1;
        int32_t last = 0;  // empty by default
        constexpr bool holds(int32_t code) const { return first <= code && code <= last; }
    };
    struct key_row;
    static const key_row key_table[];
    static key_action classify(const VstKeyCode& key, bool command);

    void run_key(key_action action, const VstKeyCode& key, bool shift, bool command);
    void arrow_right(bool shift, bool command);
    void arrow_left(bool shift, bool command);
    void extend_selection_to(int32_t new_caret);
    std::string selected_text() const;
    int32_t length() const { return int32_t(text.size()); }

    bool in_focus_change_ = false;
};

} // namespace VST::Controls
