#include "editor/modulation/flexible_ahdsr_module_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/buttons.h"
#include "controls/param_display_deluxe.h"
#include "controls/slider.h"
#include "controls/value_formatters.h"
#include "editor/modulation/free_envelope_display.h"
#include "modulation/value_markers.h"

namespace VST::quendel {

namespace {

using dsp::modifier::value_marker;
using dsp::modifier::value_markers;
using dsp::sampler::flexible_bipolar;
using dsp::sampler::flexible_loop;
using dsp::sampler::flexible_tempo_sync;
using dsp::sampler::module_restart_per_note;

constexpr CColor flexible_view_green{0, 255, 0, 255};
constexpr uint32_t flexible_view_mouse_ignored = 0x4000;
constexpr int64_t flexible_view_page = 322;

float flexible_view_bit(bool on) { return on ? 1.0f : 0.0f; }

} // namespace

module_edit_view* flexible_ahdsr_module_edit_view::create(const module_view_args& args) {
    auto* m = dynamic_cast<dsp::sampler::flexible_ahdsr_dsp_module*>(args.module);
    return m ? new flexible_ahdsr_module_edit_view(args, *m) : nullptr;
}

flexible_ahdsr_module_edit_view::flexible_ahdsr_module_edit_view(const module_view_args& args,
                                                                 dsp::sampler::flexible_ahdsr_dsp_module& m)
    : module_edit_view(args, open_height_pixels, true, bypass_parameter), envelope(m) {
    const CPoint origin = args.background_offset;
    const auto own = [&](CCoord x, CCoord y) { return CPoint(origin.x + x, origin.y + y); };
    add_preset_control(CRect(246, 1, 297, 15), tag_presets, "Flexible Env");
    module_switch = add_control(new VST::Controls::CVSTOnOffButton(
        CRect(301, 1, 329, 15), this, tag_switch, shared_bitmap, nullptr, 0, CPoint(93, 1), 14, true));
    fit = add_control(new VST::Controls::CVSTKickButton(CRect(307, 154, 329, 165), this, tag_fit, 11, shared_bitmap,
                                                        nullptr, CPoint(125, 33), 0, true));
    display = add_control(new free_envelope_display(CRect(6, 38, 328, 126), this, envelope, args.background,
                                                    own(6, 38), shared_bitmap, args.curve_colour,
                                                    message_display_changed, args.grid_colour));
    scroller = add_control(new VST::Controls::dynamic_slider(
        CRect(6, 133, 328, 142), this, tag_scroller, args.background, args.handle_bitmap, args.handle_bitmap,
        own(6, 132), true, VST::Controls::slider_style::horizontal, 0, 0, flexible_view_page, flexible_view_page, 0,
        7, 9, CPoint(425, 1)));
    ruler = add_control(new display_move_area_ex(CRect(5, 19, 329, 31), this, tag_ruler, args.background, own(5, 19),
                                                 1000.0f, VST::Controls::slider_style::horizontal, 0, 0,
                                                 flexible_view_page, flexible_view_page, 0, display->axis(), name_font,
                                                 name_font_size, display_colour, 1));

    const auto value_display = [&](const CRect& rect, int32_t tag, double scale, double offset, double steps,
                                   double drag, VST::Controls::string_convert format, bool own_ground,
                                   const display_looks& looks, uint32_t style) {
        CBitmap* ground = own_ground ? args.background : shared_bitmap;
        const CPoint ground_at = own_ground ? own(rect.left, rect.top) : looks.well;
        return add_control(new VST::Controls::CVSTParamDisplayDeluxe(
            rect, this, tag, ground, shared_bitmap, scale, offset, steps, 0.0, drag, shared_bitmap, style, 2, 3,
            name_font, value_colour, flexible_view_green, flexible_view_green, CPoint(-3, 0), name_font_size,
            platform::gui::kRightText, format, true, ground_at, looks.dragged, looks.dragged, display_colour,
            shared_bitmap, looks.typed, nullptr, CPoint(), "", 32, display_colour, 0, 0, 0, nullptr));
    };
    const display_looks marker_looks{CPoint(1, 150), CPoint(1, 150), CPoint(1, 170)};
    zoom = value_display(CRect(228, 154, 306, 165), tag_zoom, 1, 0, 100, 100, &VST::Controls::format_factor, false,
                         {CPoint(345, 149), CPoint(345, 160), CPoint(345, 171)}, 0);
    loop = add_control(new VST::Controls::CVSTOnOffButton(CRect(181, 146, 214, 162), this, tag_loop, shared_bitmap,
                                                           nullptr, 0, CPoint(103, 62), 16, true));
    level = value_display(CRect(5, 154, 57, 165), tag_level, 100, 0, 1000, 10,
                          &VST::Controls::format_percent_one_decimal, true, marker_looks, 0);
    time = value_display(CRect(58, 154, 115, 165), tag_time, 1, 0, 100, 100, &VST::Controls::format_time, true,
                         marker_looks, flexible_view_mouse_ignored);
    time->setMouseEnabled(false);
    curve = value_display(CRect(116, 154, 167, 165), tag_curve, 1, -100, 10, 10,
                          &VST::Controls::format_percent_one_decimal, true, marker_looks, 0);
    sync = add_control(new VST::Controls::CVSTOnOffButton(CRect(213, 1, 242, 15), this, tag_sync, shared_bitmap,
                                                           nullptr, 0, CPoint(11, 1), 14, true));
    bipolar = add_control(new VST::Controls::CVSTOnOffButton(CRect(172, 1, 209, 15), this, tag_bipolar, shared_bitmap,
                                                              nullptr, 0, CPoint(122, 1), 14, true));

    zoom->setMin(1.0f);
    zoom->setMax(400.0f);
    zoom->setDefaultValue(1.0f);
    loop->setDefaultValue(1.0f);
    curve->setMax(200.0f);
    time->setMax(float(ruler_end));
    for (VST::Controls::CVSTParamDisplayDeluxe* d : {level, time, curve}) d->setValue(0.0f);
    level->setDefaultValue(0.5f);
    time->setDefaultValue(0.0f);
    curve->setDefaultValue(100.0f);
    ruler->info.set_end(int64_t(ruler_end));
    apply_display_mode();
    show_selected_marker();
    update_scroll_ranges();
    enable_controls();
    update_controls();
}

void flexible_ahdsr_module_edit_view::set_envelope_flag(int32_t flag, bool on) {
    const int32_t f = envelope.get_envelope_flags();
    envelope.set_envelope_flags(on ? (f | flag) : (f & ~flag));
}

void flexible_ahdsr_module_edit_view::update_controls() {
    update_header();
    display->setDirty(true);
    zoom->setValue(float(display->ms_per_pixel));
    module_switch->setValue(flexible_view_bit(module->has_flag(module_restart_per_note)));
    loop->setValue(flexible_view_bit(envelope.has_envelope_flag(flexible_loop)));
    const bool synced = envelope.has_envelope_flag(flexible_tempo_sync);
    sync->setValue(flexible_view_bit(synced));
    bipolar->setValue(flexible_view_bit(envelope.has_envelope_flag(flexible_bipolar)));
    time->stringConvert = synced ? &format_note_time : &VST::Controls::format_time;
    if (ruler->note_mode != int32_t(synced) || display->note_mode != synced) {
        ruler->note_mode = synced ? 1 : 0;
        display->note_mode = synced;
        ruler->setDirty(true);
        time->setDirty(true);
    }
}

void flexible_ahdsr_module_edit_view::enable_controls() {
    const bool open = is_open();
    for (platform::gui::CView* v :
         {static_cast<platform::gui::CView*>(fit), static_cast<platform::gui::CView*>(display),
          static_cast<platform::gui::CView*>(scroller), static_cast<platform::gui::CView*>(ruler),
          static_cast<platform::gui::CView*>(zoom), static_cast<platform::gui::CView*>(loop),
          static_cast<platform::gui::CView*>(level), static_cast<platform::gui::CView*>(time),
          static_cast<platform::gui::CView*>(curve)})
        v->setVisible(open);
}

void flexible_ahdsr_module_edit_view::apply_display_mode() {
    const bool bi = envelope.has_envelope_flag(flexible_bipolar);
    level->display_scale = bi ? 200.0 : 100.0;
    level->display_offset = bi ? -100.0 : 0.0;
    level->value_scale = bi ? 2000.0 : 1000.0;
    level->setDirty(true);
    display->bipolar = bi;
    display->setDirty(true);
    time->stringConvert =
        envelope.has_envelope_flag(flexible_tempo_sync) ? &format_note_time : &VST::Controls::format_time;
    time->setDirty(true);
}

void flexible_ahdsr_module_edit_view::show_selected_marker() {
    const value_markers list = envelope.copy_markers();
    const bool one = list.count_selected() == 1;
    for (VST::Controls::CVSTParamDisplayDeluxe* d : {level, time, curve}) d->setEnabled(one);
    if (one) {
        const value_marker& m = *list.first_selected();
        level->setValue(m.value);
        time->setValue(float(m.position));
        curve->setValue(m.curve + 100.0f);
        for (VST::Controls::CVSTParamDisplayDeluxe* d : {level, time, curve}) d->setDirty(true);
    }
    display->end_time = list.end_position();
    update_scroll_ranges();
    ruler->info.set_position(int64_t(std::trunc(display->scroll)));
}

void flexible_ahdsr_module_edit_view::update_scroll_ranges() {
    const int64_t page = int64_t(std::trunc(display->width + 0.1));
    scroller->info.set_page_size(page);
    ruler->info.set_page_size(page);
    const double columns = (display->end_time - display->time_origin) / display->ms_per_pixel + 1.0;
    scroller->info.set_end(std::max<int64_t>(page, int64_t(std::clamp(columns, 0.0, 1.0e15))));
    scroller->info.set_start(0);
    ruler->info.set_start(0);
    const int64_t at = int64_t(std::trunc(display->scroll));
    scroller->info.set_position(at);
    ruler->info.set_position(at);
    scroller->setDirty(true);
    ruler->setDirty(true);
    display->setDirty(true);
}

void flexible_ahdsr_module_edit_view::apply_zoom() {
    const double left = display->ms_per_pixel * display->scroll + display->time_origin;
    display->set_ms_per_pixel(double(zoom->getValue()));
    const double mpp = display->ms_per_pixel;
    const double to_end = (display->end_time - display->time_origin) / mpp + 1.0 - display->width;
    display->scroll = std::max(0.0, std::min(to_end, (left - display->time_origin) / mpp));
    update_scroll_ranges();
}

void flexible_ahdsr_module_edit_view::zoom_to_fit() {
    display->scroll = 0.0;
    const double fit_zoom = display->width > 1.0 ? (display->end_time - display->time_origin) / (display->width - 1.0)
                                                 : 1.0;
    const double z = fit_zoom >= 1.0 && std::isfinite(fit_zoom) ? fit_zoom : 1.0;
    zoom->setValue(float(z));
    zoom->setDirty(true);
    display->set_ms_per_pixel(z);
    update_scroll_ranges();
}

int32_t flexible_ahdsr_module_edit_view::message(int32_t id, void* data) {
    if (id == message_display_changed) {
        show_selected_marker();
        return 0;
    }
    if (id == message_module_preset_loaded) {
        apply_display_mode();
        update_controls();
        show_selected_marker();
        zoom_to_fit();
        enable_controls();
        setDirty(true);
        return 0;
    }
    return module_edit_view::message(id, data);
}

void flexible_ahdsr_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_zoom: apply_zoom(); return;
    case tag_switch: module->set_flag(module_restart_per_note, is_on(v)); return;
    case tag_loop: set_envelope_flag(flexible_loop, is_on(v)); return;
    case tag_fit:
        if (is_on(v)) zoom_to_fit();
        return;
    case tag_scroller:
        display->scroll = double(scroller->info.position);
        update_scroll_ranges();
        return;
    case tag_ruler: {
        const double most = ruler_end / display->ms_per_pixel - display->width;
        display->scroll = std::max(0.0, std::min(double(ruler->info.position), most));
        update_scroll_ranges();
        return;
    }
    case tag_level:
    case tag_curve: {
        const bool is_level = control->getTag() == tag_level;
        envelope.edit_markers([&](value_markers& list) {
            if (list.count_selected() != 1) return;
            if (is_level)
                list.set_selected_values(std::clamp(v, 0.0f, 1.0f));
            else
                list.set_selected_curves(std::clamp(v - 100.0f, -100.0f, 100.0f));
        });
        display->setDirty(true);
        return;
    }
    case tag_sync:
        set_envelope_flag(flexible_tempo_sync, is_on(v));
        update_controls();
        return;
    case tag_bipolar:
        set_envelope_flag(flexible_bipolar, is_on(v));
        apply_display_mode();
        return;
    default: return;
    }
}

} // namespace VST::quendel
