#include "editor/effects/delay_module_edit_view.h"

#include <algorithm>

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"

namespace VST::quendel {

namespace {

using dsp::sampler::delay_dsp_fx_module;
using VST::Controls::CVSTControl;

constexpr double delay_time_scale = 1499;
constexpr float delay_left_default = 249.0f / 1499.0f;  // 250 ms
constexpr float delay_right_default = 499.0f / 1499.0f; // 500 ms
constexpr int32_t delay_half_note = 14;                 // "1 / 2"
constexpr int32_t delay_whole_note = 17;                // "1"
constexpr int32_t delay_list_first_y = 37;

// The stereo and mono groups' rows: tag, parameter, kind and looks.
enum class delay_kind { time, feedback, panorama, mix };
struct delay_group_row {
    int32_t tag;
    int32_t parameter;
    int32_t slot;
    delay_kind kind;
    CRect rect;
    CPoint look;
};
constexpr delay_group_row delay_group_rows[] = {
    {11, 0, 0, delay_kind::time, {5, 21, 61, 47}, {1, 644}},
    {13, 1, 0, delay_kind::feedback, {65, 21, 121, 47}, {1, 671}},
    {14, 2, 0, delay_kind::panorama, {125, 21, 181, 47}, {1, 698}},
    {15, 3, 0, delay_kind::mix, {185, 21, 241, 47}, {1, 725}},
    {16, 4, 1, delay_kind::time, {5, 55, 61, 81}, {247, 665}},
    {18, 5, 1, delay_kind::feedback, {65, 55, 121, 81}, {247, 692}},
    {19, 6, 1, delay_kind::panorama, {125, 55, 181, 81}, {247, 719}},
    {20, 7, 1, delay_kind::mix, {185, 55, 241, 81}, {247, 746}},
    {21, 8, 0, delay_kind::time, {5, 21, 61, 47}, {247, 557}},
    {23, 9, 0, delay_kind::feedback, {65, 21, 121, 47}, {247, 584}},
    {24, 10, 0, delay_kind::panorama, {125, 21, 181, 47}, {247, 611}},
    {25, 11, 0, delay_kind::mix, {185, 21, 241, 47}, {247, 638}},
};
struct delay_note_row {
    int32_t tag;
    int32_t parameter;
    int32_t default_position;
    CRect rect;
    CPoint look;
};
constexpr delay_note_row delay_note_rows[] = {
    {12, 42, delay_half_note, {5, 21, 61, 47}, {1, 752}},
    {17, 43, delay_whole_note, {5, 55, 61, 81}, {1, 779}},
    {22, 42, delay_half_note, {5, 21, 61, 47}, {1, 806}},
};

const delay_group_row* delay_group_row_of(int32_t tag) {
    for (const delay_group_row& r : delay_group_rows)
        if (r.tag == tag) return &r;
    return nullptr;
}

sheet_display_form delay_form(delay_kind kind, CRect rect, int32_t tag, int32_t parameter, CPoint look,
                              CPoint dragged, CPoint typed, CPoint inset) {
    sheet_display_form f;
    f.rect = rect;
    f.tag = tag;
    f.parameter = parameter;
    f.look = look;
    f.dragged = dragged;
    f.typed = typed;
    f.text_inset = inset;
    switch (kind) {
    case delay_kind::time:
        f.scale = delay_time_scale;
        f.offset = 1;
        f.format = VST::Controls::format_time;
        break;
    case delay_kind::panorama:
        f.scale = 200;
        f.offset = -100;
        f.format = VST::Controls::format_pan;
        break;
    case delay_kind::feedback:
    case delay_kind::mix:
        f.scale = 100;
        f.offset = 0;
        f.format = VST::Controls::format_percent_one_decimal;
        break;
    }
    f.steps = f.scale * 10;
    return f;
}

float delay_default_of(delay_kind kind, int32_t slot, bool list) {
    switch (kind) {
    case delay_kind::time: return slot == 1 && !list ? delay_right_default : delay_left_default;
    case delay_kind::feedback: return 0.55f;
    case delay_kind::panorama: return slot == 1 ? 1.0f : 0.0f;
    case delay_kind::mix: return 0.3f;
    }
    return 0.0f;
}

// The module's value of a slot as a control value.
float delay_value_of(const delay_dsp_fx_module& m, delay_kind kind, int32_t slot) {
    switch (kind) {
    case delay_kind::time: return module_fx_edit_view::unit((double(m.get_time(slot)) - 1.0) / delay_time_scale);
    case delay_kind::feedback: return module_fx_edit_view::unit(double(m.get_feedback(slot)) * 0.01);
    case delay_kind::panorama: return module_fx_edit_view::unit((double(m.get_panorama(slot)) + 100.0) * 0.005);
    case delay_kind::mix: return module_fx_edit_view::unit(double(m.get_mix(slot)) * 0.01);
    }
    return 0.0f;
}

void delay_set(delay_dsp_fx_module& m, delay_kind kind, int32_t slot, float v) {
    switch (kind) {
    case delay_kind::time: m.set_delay(slot, v); break;
    case delay_kind::feedback: m.set_feedback(slot, v); break;
    case delay_kind::panorama: m.set_panorama(slot, v); break;
    case delay_kind::mix: m.set_dry_wet_mix(slot, v); break;
    }
}

} // namespace

int32_t delay_module_edit_view::time_parameter(int32_t slot) { return slot < 2 ? 4 * slot : 14 + 3 * (slot - 2); }

int32_t delay_module_edit_view::row_tag(int32_t slot, int32_t column) {
    if (slot < 9) return 41 + 10 * column + slot;
    return (slot == 9 ? 101 : 106) + column;
}

module_fx_edit_view* delay_module_edit_view::create(const fx_view_args& args) {
    auto* delay = dynamic_cast<delay_dsp_fx_module*>(args.module);
    return delay ? new delay_module_edit_view(args, *delay) : nullptr;
}

delay_module_edit_view::delay_module_edit_view(const fx_view_args& args, delay_dsp_fx_module& delay)
    : delay_module_edit_view(args, delay, {54, stereo_height, 45, 88, 106, 285}, "com.files.main/presets/Delay",
                             effect_type) {
    build_groups(args, false);
    build_list(args);
    finish();
}

delay_module_edit_view::delay_module_edit_view(const fx_view_args& args, delay_dsp_fx_module& delay,
                                               const panel_shape& s, const char* preset_folder, int32_t category)
    : module_fx_edit_view(args.base(s.stereo_height)), module(&delay), shape(s), looks(filter_looks_of(args)),
      second_background(args.second_background) {
    if (second_background) second_background->remember();
    preset_menu = add_control(make_fx_preset_control(*this, args, preset_folder, category));
}

delay_module_edit_view::~delay_module_edit_view() {
    if (second_background) second_background->forget();
}

void delay_module_edit_view::build_groups(const fx_view_args& args, bool with_link) {
    const auto display = [&](const delay_group_row& r) {
        const CPoint dragged(r.look.x + 56, r.look.y);
        const CPoint typed(r.look.x + 112, r.look.y);
        group.push_back(add_control(make_sheet_display(
            *this, looks, delay_form(r.kind, r.rect, r.tag, r.parameter, r.look, dragged, typed, CPoint(-3, 6)))));
    };
    const auto note = [&](const delay_note_row& r) {
        const CPoint pressed(57, r.look.y);
        group.push_back(add_control(make_sheet_note_menu(*this, looks, args, r.rect, r.tag, r.parameter,
                                                         r.default_position, false, r.look, pressed, CPoint(-3, 12))));
    };
    // In tag order: the stereo group, the mono group, the sync switch.
    display(delay_group_rows[0]);
    note(delay_note_rows[0]);
    for (int i = 1; i < 5; ++i) display(delay_group_rows[i]);
    note(delay_note_rows[1]);
    for (int i = 5; i < 9; ++i) display(delay_group_rows[i]);
    note(delay_note_rows[2]);
    for (int i = 9; i < 12; ++i) display(delay_group_rows[i]);
    group.push_back(add_control(make_sync_switch(*this, CRect(245, 27, 301, 41), tag_sync, 41)));
    // The filter delay's link switch of the mono and stereo panels: made, never shown; its
    // look is the wide link look, as the list's narrow one is 25 pixels wide.
    if (with_link) group.push_back(add_control(make_plain_switch(*this, CRect(245, 47, 301, 61), 27, CPoint(171, 476))));
}

void delay_module_edit_view::build_list(const fx_view_args& args) {
    for (int32_t s = 0; s < delay_slot_count; ++s) {
        const CCoord y = delay_list_first_y + delay_row_pitch * std::min(s, s >= 9 ? s - 3 : s);
        const auto rect = [y](CCoord left) { return CRect(left, y, left + 56, y + delay_row_height); };
        delay_channel_row& row = rows.rows[std::size_t(s)];
        row.label = add_control(make_row_label(*this, rect(5), row_tag(s, 0),
                                               dsp::sampler::audio_channel_info::position_name(s), CPoint(1, 1456)));
        const CPoint look(57, 1456), dragged(57, 1469);
        row.time = add_control(make_sheet_display(
            *this, looks,
            delay_form(delay_kind::time, rect(65), row_tag(s, 1), time_parameter(s), look, dragged, look, CPoint(-3, 0))));
        row.note = add_control(make_sheet_note_menu(*this, looks, args, rect(65), row_tag(s, 2), note_parameter(s),
                                                    s == 1 ? delay_whole_note : delay_half_note, false,
                                                    CPoint(113, 1456), CPoint(113, 1456), CPoint(-3, 0)));
        row.feedback = add_control(make_sheet_display(*this, looks,
                                                      delay_form(delay_kind::feedback, rect(125), row_tag(s, 3),
                                                                 feedback_parameter(s), look, dragged, look,
                                                                 CPoint(-3, 0))));
        row.mix = add_control(make_sheet_display(
            *this, looks,
            delay_form(delay_kind::mix, rect(185), row_tag(s, 4), mix_parameter(s), look, dragged, look, CPoint(-3, 0))));
    }
    // The list's narrow sync switch has a picture of its own width.
    list_sync = add_control(make_sync_switch(*this, CRect(245, 21, 274, 35), tag_list_sync, 41, CPoint(196, 1456)));
    list_link = add_control(make_plain_switch(*this, CRect(276, 21, 301, 35), tag_list_link, CPoint(170, 1456)));
}

void delay_module_edit_view::finish() {
    update_layout();
    set_default_values();
    update_controls();
}

CVSTControl* delay_module_edit_view::find(int32_t tag) const {
    for (CVSTControl* c : controls)
        if (c->getTag() == tag) return c;
    return nullptr;
}

bool delay_module_edit_view::synced() const {
    return (module->get_options() & delay_dsp_fx_module::option_sync) != 0;
}

int32_t delay_module_edit_view::arranged_height() const {
    if (!is_open()) return folded_height;
    const auto& info = module->get_channel_info();
    switch (info.get_layout_id()) {
    case 0: return shape.mono_height;
    case 1: return shape.stereo_height;
    default: return shape.list_base_height + delay_row_pitch * std::max(0, info.get_channel_count());
    }
}

void delay_module_edit_view::set_default_values() {
    for (const delay_group_row& r : delay_group_rows)
        if (CVSTControl* c = find(r.tag)) c->setDefaultValue(delay_default_of(r.kind, r.slot, false));
    for (CVSTControl* c : {find(tag_sync), find(27), list_sync, list_link})
        if (c) c->setDefaultValue(0.0f);
    for (int32_t s = 0; s < delay_slot_count; ++s) {
        const delay_channel_row& r = rows.rows[std::size_t(s)];
        r.time->setDefaultValue(delay_default_of(delay_kind::time, s, true));
        r.feedback->setDefaultValue(0.55f);
        r.mix->setDefaultValue(0.3f);
    }
}

void delay_module_edit_view::update_layout() {
    const bool open = is_open();
    const auto& info = module->get_channel_info();
    const int32_t layout = info.get_layout_id();
    const bool sync = synced();
    const auto show = [](CVSTControl* c, bool shown) {
        if (c && c->isVisible() != shown) c->setVisible(shown);
    };
    for (CVSTControl* c : group) {
        const int32_t t = c->getTag();
        bool shown = false;
        if (open && layout == 1 && t >= 11 && t <= 20)
            shown = (t == tag_left_time || t == tag_right_time) ? !sync
                    : (t == tag_left_note || t == tag_right_note) ? sync
                                                                  : true;
        else if (open && layout == 0 && t >= 21 && t <= 25)
            shown = t == tag_mono_time ? !sync : t == tag_mono_note ? sync : true;
        if (t == tag_sync) shown = open && layout <= 1;
        show(c, shown);
    }
    const bool list = open && layout > 1;
    if (list)
        rows.arrange(size_, layout, info.get_channel_count(), sync, delay_list_first_y);
    else
        rows.hide();
    show(list_sync, list);
    show(list_link, list);
    if (open)
        arrange_band(layout, info.get_channel_count());
    else
        hide_band();
    // The list's height follows the layout; the effect list restacks when it changed.
    if (open) open_height = arranged_height();
    setDirty(true);
}

void delay_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (const delay_group_row& r : delay_group_rows)
        if (CVSTControl* c = find(r.tag)) c->setValue(delay_value_of(*module, r.kind, r.slot));
    const float sync = synced() ? 1.0f : 0.0f;
    const float link = (module->get_options() & delay_dsp_fx_module::option_link) != 0 ? 1.0f : 0.0f;
    if (CVSTControl* c = find(tag_sync)) c->setValue(sync);
    if (CVSTControl* c = find(27)) c->setValue(link);
    list_sync->setValue(sync);
    list_link->setValue(link);
    for (int32_t s = 0; s < delay_slot_count; ++s) {
        const delay_channel_row& r = rows.rows[std::size_t(s)];
        r.time->setValue(delay_value_of(*module, delay_kind::time, s));
        r.feedback->setValue(delay_value_of(*module, delay_kind::feedback, s));
        r.mix->setValue(delay_value_of(*module, delay_kind::mix, s));
    }
    update_band();
}

bool delay_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<delay_module_edit_view*>(this);
    module->clear_changed();
    self->update_controls();
    self->update_layout();
    return true;
}

void delay_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = fx_control_input(control->getValue());
    const int32_t t = control->getTag();
    if (t == tag_sync || t == tag_list_sync) {
        const uint32_t o = module->get_options();
        module->set_options(control->getValue() == 1.0f ? (o | delay_dsp_fx_module::option_sync)
                                                        : (o & ~uint32_t(delay_dsp_fx_module::option_sync)));
        module->set_recompute();
        update_controls();
        send_parameter_change(41, synced() ? 1.0f : 0.0f);
        update_layout();
        return;
    }
    if (t == tag_list_link || t == 27) {
        const uint32_t o = module->get_options();
        module->set_options(control->getValue() == 1.0f ? (o | delay_dsp_fx_module::option_link)
                                                        : (o & ~uint32_t(delay_dsp_fx_module::option_link)));
        update_controls();
        return;
    }
    if (const delay_group_row* r = delay_group_row_of(t)) {
        delay_set(*module, r->kind, r->slot, v);
        update_controls();
        send_parameter_change(r->parameter, delay_value_of(*module, r->kind, r->slot));
        return;
    }
    const auto* c = static_cast<const CVSTControl*>(control);
    const int32_t s = rows.slot_of(c);
    if (s >= 0) {
        const delay_channel_row& row = rows.rows[std::size_t(s)];
        const delay_kind kind = c == row.time ? delay_kind::time : c == row.feedback ? delay_kind::feedback
                                                                                      : delay_kind::mix;
        if (c != row.time && c != row.feedback && c != row.mix) return;
        delay_set(*module, kind, s, v);
        update_controls();
        const int32_t parameter = kind == delay_kind::time       ? time_parameter(s)
                                  : kind == delay_kind::feedback ? feedback_parameter(s)
                                                                 : mix_parameter(s);
        send_parameter_change(parameter, delay_value_of(*module, kind, s));
        return;
    }
    band_changed(control);
}

void delay_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        const CPoint origin = bitmap_offsets[0];
        const int32_t layout = module->get_channel_info().get_layout_id();
        if (!is_open()) {
            if (CBitmap* look = getBackground())
                look->drawTransparent(context, size_, CPoint(origin.x, origin.y + shape.folded_look_y));
        } else if (layout == 0) {
            if (CBitmap* mono = second_background ? second_background : getBackground())
                mono->drawTransparent(context, size_, origin);
        } else if (layout == 1) {
            if (CBitmap* look = getBackground()) look->drawTransparent(context, size_, origin);
        } else if (CBitmap* look = getBackground()) {
            // The list's look down to its bottom edge row; a taller list repeats the plain ground
            // above that row, so that the edge never shows inside the rows.
            const CCoord body = shape.list_last_row_y - shape.list_look_y;
            const CCoord inner = size_.bottom - 1;
            const CCoord first = std::min(inner, size_.top + body);
            look->drawTransparent(context, CRect(size_.left, size_.top, size_.right, first),
                                  CPoint(origin.x, origin.y + shape.list_look_y));
            constexpr CCoord band = 20;
            for (CCoord y = first; y < inner; y += band)
                look->drawTransparent(context, CRect(size_.left, y, size_.right, std::min(y + band, inner)),
                                      CPoint(origin.x, origin.y + shape.list_last_row_y - band));
            // The bottom edge under the last row, however many rows there are.
            look->drawTransparent(context, CRect(size_.left, inner, size_.right, size_.bottom),
                                  CPoint(origin.x, origin.y + shape.list_last_row_y));
        }
        draw_controls(context);
        if (is_selected()) draw_selection_frame(get_header_bitmap(), context, size_);
    }
    setDirty(false);
}

} // namespace VST::quendel
