#include "editor/effects/delay_view_rows.h"

#include <algorithm>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/core/audio_channel_info.h"

namespace VST::quendel {

namespace {

constexpr int32_t delay_font_size = 8;
constexpr CColor delay_black{0, 0, 0, 255};
constexpr CColor delay_label_text{201, 209, 218, 255};
constexpr CPoint delay_selection_look{1, 240};
// The frame's picture in the sheet: 43 rows, its edges 2 wide.
constexpr CCoord delay_frame_rows = 43;
constexpr CCoord delay_frame_edge = 2;

VST::Controls::menu_ref delay_menu_of(const module_fx_edit_view& view) {
    return VST::Controls::menu_ref(view.get_automation_menu());
}

void delay_rows_place(VST::Controls::CVSTControl* c, const CRect& r) {
    if (c && !(c->getViewSize() == r)) c->setViewSize(r, true);
}

void delay_rows_show(VST::Controls::CVSTControl* c, bool shown) {
    if (c && c->isVisible() != shown) c->setVisible(shown);
}

} // namespace

automation_param_display* make_sheet_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                             const sheet_display_form& form) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    CBitmap* header = view.get_header_bitmap();
    auto* display = new automation_param_display(
        form.rect, listener, form.tag, view.get_engine(), delay_menu_of(view), CPoint(),
        control_address(view, form.parameter), header, header, form.scale, form.offset, form.steps, 0.0,
        form.drag_multiple, header, 0x100000, 2, 3, view.get_font_name(), view.get_colour_a(), looks.assigned,
        looks.bypassed, looks.learn, delay_black, delay_black, form.text_inset, delay_font_size, 2, form.format, true,
        form.look, form.dragged, form.dragged, view.get_colour_b(), header, form.typed, nullptr, CPoint(), "", 32,
        delay_black, 0, 0, 0, nullptr, view.get_menu_flag() != 0, false);
    display->step_callback = form.step;
    return display;
}

automation_vst_option_menu* make_sheet_note_menu(const module_fx_edit_view& view, const filter_view_looks& looks,
                                                 const fx_view_args& args, const CRect& rect, int32_t tag,
                                                 int32_t parameter, int32_t default_position, bool with_off,
                                                 CPoint look, CPoint pressed, CPoint text_inset, uint32_t style) {
    const automation_item address = control_address(view, parameter, 0.0f);
    memory::intrusive_ptr<time_sync_menu> notes(
        new time_sync_menu(view.get_engine(), args.preset_context, address, default_position, with_off));
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    CBitmap* header = view.get_header_bitmap();
    return new automation_vst_option_menu(
        rect, listener, tag, header, header, look, style, delay_black, delay_black, view.get_font_name(),
        view.get_colour_a(), text_inset, delay_font_size, 2, notes.get(), "", false, 1, look, pressed,
        view.get_colour_b(), pressed, CPoint(), view.get_engine(), view.get_automation_menu(), address, looks.assigned,
        looks.bypassed, looks.learn, view.get_menu_flag() != 0, false, true);
}

VST::Controls::text_edit* make_row_label(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                         const std::string& text, CPoint look) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    return new VST::Controls::text_edit(rect, listener, tag, view.get_header_bitmap(), look, 1.0, 0.0, nullptr,
                                        CPoint(), nullptr, CPoint(), delay_label_text, delay_label_text, delay_black,
                                        delay_black, delay_label_text, 0, false, text, 8, view.get_font_name(),
                                        delay_font_size, CPoint(3, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr, "");
}

automation_on_off_button* make_sync_switch(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                           int32_t parameter, CPoint look, int32_t frame_height) {
    constexpr uint32_t sync_style = 0x40000000;
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    return new automation_on_off_button(rect, listener, tag, view.get_engine(), delay_menu_of(view), CPoint(),
                                        control_address(view, parameter, 0.0f), view.get_header_bitmap(), nullptr,
                                        sync_style, look, frame_height, true, view.get_menu_flag() != 0, false);
}

VST::Controls::CVSTOnOffButton* make_plain_switch(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                  CPoint look, int32_t frame_height, uint32_t style) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    return new VST::Controls::CVSTOnOffButton(rect, listener, tag, view.get_header_bitmap(), nullptr, style, look,
                                              frame_height, true);
}

void draw_selection_frame(CBitmap* header, CDrawContext* context, const CRect& rect) {
    if (!header || !context) return;
    const CCoord h = rect.height();
    const CPoint o = delay_selection_look;
    if (h <= delay_frame_rows) {
        // The top and as much of the inside as fits, then the bottom edge.
        const CCoord top_rows = std::max<CCoord>(0, h - delay_frame_edge);
        header->drawAlphaBlend(context, CRect(rect.left, rect.top, rect.right, rect.top + top_rows), o, 255);
    } else {
        const CCoord inside = delay_frame_rows - 2 * delay_frame_edge;
        header->drawAlphaBlend(context, CRect(rect.left, rect.top, rect.right, rect.top + delay_frame_edge), o, 255);
        for (CCoord y = rect.top + delay_frame_edge; y < rect.bottom - delay_frame_edge; y += inside) {
            const CCoord bottom = std::min(y + inside, rect.bottom - delay_frame_edge);
            header->drawAlphaBlend(context, CRect(rect.left, y, rect.right, bottom),
                                   CPoint(o.x, o.y + delay_frame_edge), 255);
        }
    }
    header->drawAlphaBlend(context, CRect(rect.left, rect.bottom - std::min(h, delay_frame_edge), rect.right, rect.bottom),
                           CPoint(o.x, o.y + delay_frame_rows - std::min(h, delay_frame_edge)), 255);
}

void draw_saro_label(CDrawContext* context, const CRect& view_size) {
    if (!context) return;
    context->setFontColor(CColor{255, 0, 0, 255});
    context->drawString("SARO",
                        CRect(view_size.left + 94, view_size.top + 3, view_size.left + 200, view_size.top + 14), false,
                        platform::gui::kLeftText);
}

// ---- the channel list ------------------------------------------------------------------------------

int32_t delay_row_slot(int32_t layout_id, int32_t position) {
    const int32_t s = dsp::sampler::audio_channel_info::position_of_channel(layout_id, position);
    return s >= 0 && s < delay_slot_count ? s : -1;
}

void delay_channel_row::set_visible(bool shown) const {
    for (VST::Controls::CVSTControl* c : {label, time, note, feedback, mix}) delay_rows_show(c, shown);
}

void delay_channel_rows::hide() const {
    for (const delay_channel_row& r : rows) r.set_visible(false);
}

void delay_channel_rows::arrange(const CRect& view_size, int32_t layout_id, int32_t channels, bool synced,
                                 int32_t first_y) const {
    hide();
    // Positions past the table have no slot; the loop never reads more than the table holds.
    const int32_t n = std::clamp(channels, 0, dsp::sampler::audio_channel_info::position_count);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t s = delay_row_slot(layout_id, k);
        if (s < 0) continue;
        const delay_channel_row& r = rows[std::size_t(s)];
        const CCoord y = view_size.top + first_y + delay_row_pitch * k;
        const CCoord x = view_size.left;
        delay_rows_place(r.label, CRect(x + 5, y, x + 61, y + delay_row_height));
        delay_rows_place(r.time, CRect(x + 65, y, x + 121, y + delay_row_height));
        delay_rows_place(r.note, CRect(x + 65, y, x + 121, y + delay_row_height));
        delay_rows_place(r.feedback, CRect(x + 125, y, x + 181, y + delay_row_height));
        delay_rows_place(r.mix, CRect(x + 185, y, x + 241, y + delay_row_height));
        delay_rows_show(r.label, true);
        delay_rows_show(r.time, !synced);
        delay_rows_show(r.note, synced);
        delay_rows_show(r.feedback, true);
        delay_rows_show(r.mix, true);
    }
}

int32_t delay_channel_rows::slot_of(const VST::Controls::CVSTControl* control) const {
    for (std::size_t s = 0; s < rows.size(); ++s) {
        const delay_channel_row& r = rows[s];
        if (control == r.label || control == r.time || control == r.note || control == r.feedback || control == r.mix)
            return int32_t(s);
    }
    return -1;
}

} // namespace VST::quendel
