#pragma once
// What the delay panels share: the tall value displays and note-value menus whose looks lie in
// the header sheet, the channel list's row labels, the switches of the title row's right end,
// the channel rows themselves (one per speaker slot, shown in the layout's own order) and the
// selection frame that these panels lay over themselves in one pass.
#include <array>
#include <cstdint>
#include <string>

#include "controls/value_formatters.h"
#include "editor/effects/filter_view_controls.h"

namespace VST::Controls {
class CVSTOnOffButton;
class text_edit;
}

namespace VST::quendel {

class automation_on_off_button;
class automation_param_display;
class automation_vst_option_menu;
struct fx_view_args;

// A display whose pictures are in the header sheet: its ground at look, dragged at dragged and
// typed into at typed.
struct sheet_display_form {
    CRect rect;
    int32_t tag = 0;
    int32_t parameter = 0;
    double scale = 1.0;
    double offset = 0.0;
    double steps = 1.0;
    VST::Controls::string_convert format = nullptr;
    CPoint look, dragged, typed;
    CPoint text_inset{-3, 6};
    double drag_multiple = 10.0;
    VST::Controls::step_function step = nullptr;
};
automation_param_display* make_sheet_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                             const sheet_display_form& form);

// A note-value menu over its parameter with its looks in the header sheet; with_off adds "off"
// and divides by 39, else by 38.
automation_vst_option_menu* make_sheet_note_menu(const module_fx_edit_view& view, const filter_view_looks& looks,
                                                 const fx_view_args& args, const CRect& rect, int32_t tag,
                                                 int32_t parameter, int32_t default_position, bool with_off,
                                                 CPoint look, CPoint pressed, CPoint text_inset,
                                                 uint32_t style = 0x100000);

// A row's speaker label on its ground from the header sheet; its edits change nothing.
VST::Controls::text_edit* make_row_label(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                         const std::string& text, CPoint look);
// The sync switch of the delay panels (its frames at (349, 1568) of the sheet) over the parameter.
automation_on_off_button* make_sync_switch(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                           int32_t parameter, CPoint look = CPoint(349, 1568),
                                           int32_t frame_height = 14);
// A plain switch of 14-row frames from the sheet, bound to nothing.
VST::Controls::CVSTOnOffButton* make_plain_switch(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                  CPoint look, int32_t frame_height = 14, uint32_t style = 0);

// The opaque selection frame of the sheet at (1, 240) over the whole rect, however tall: its top,
// as many of its middle rows as the height needs, and its bottom edge.
void draw_selection_frame(CBitmap* header, CDrawContext* context, const CRect& rect);
// The sibling product's red "SARO" in the title strip of its effects' views, in whatever font
// the context holds.
void draw_saro_label(CDrawContext* context, const CRect& view_size);

// ---- the channel list ----------------------------------------------------------------------------

inline constexpr int32_t delay_slot_count = 11;
inline constexpr int32_t delay_row_pitch = 15;
inline constexpr int32_t delay_row_height = 13;

// The slot that channel position k of the layout shows, or -1 for none (a generic channel, a
// layout or a position outside the table).
int32_t delay_row_slot(int32_t layout_id, int32_t position);

// One speaker slot's five controls; the time display and the note menu share a place.
struct delay_channel_row {
    VST::Controls::CVSTControl* label = nullptr;
    VST::Controls::CVSTControl* time = nullptr;
    VST::Controls::CVSTControl* note = nullptr;
    VST::Controls::CVSTControl* feedback = nullptr;
    VST::Controls::CVSTControl* mix = nullptr;
    void set_visible(bool shown) const;
};

class delay_channel_rows {
public:
    std::array<delay_channel_row, delay_slot_count> rows;

    void hide() const;
    // Shows a row for every position of the layout whose slot is 0..10, in the layout's order,
    // row k at first_y + 15 k below the view's top (x from the view's left); a position
    // without a slot keeps its place empty.
    void arrange(const CRect& view_size, int32_t layout_id, int32_t channels, bool synced, int32_t first_y) const;
    // Whose row a tag is, and which of its five controls: -1 when none.
    int32_t slot_of(const VST::Controls::CVSTControl* control) const;
};

} // namespace VST::quendel
