#include "editor/effects/saro_delay_module_edit_view.h"

#include <cmath>

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::saro_delay_dsp_fx_module;
using VST::Controls::CVSTControl;
using saro_delay_m = saro_delay_dsp_fx_module;

enum class saro_kind { time, percent, panorama, size };

struct saro_delay_row {
    int32_t tag;
    int32_t parameter;
    saro_kind kind;
    CRect rect;
    CPoint look;
    float default_value;
    double (*get)(const saro_delay_m&);
};

double saro_left_time(const saro_delay_m& m) { return (double(m.get_delay_left()) - 1.0) / 1499.0; }
double saro_right_time(const saro_delay_m& m) { return (double(m.get_delay_right()) - 1.0) / 1499.0; }
double saro_left_feedback(const saro_delay_m& m) { return double(m.get_feedback_left()) * 0.01; }
double saro_right_feedback(const saro_delay_m& m) { return double(m.get_feedback_right()) * 0.01; }
double saro_left_panorama(const saro_delay_m& m) { return (double(m.get_panorama_left()) + 100.0) * 0.005; }
double saro_right_panorama(const saro_delay_m& m) { return (double(m.get_panorama_right()) + 100.0) * 0.005; }
double saro_dry(const saro_delay_m& m) { return double(m.get_dry()) * 0.01; }
double saro_wet(const saro_delay_m& m) { return double(m.get_wet()) * 0.01; }
double saro_size(const saro_delay_m& m) { return (double(m.get_size()) - 1.0) / 15.0; }

constexpr float saro_left_default = 0.16611074f;  // 250 ms
constexpr float saro_right_default = 0.3328886f;  // 500 ms

const saro_delay_row saro_delay_rows[] = {
    {11, 0, saro_kind::time, {5, 21, 61, 47}, {1, 644}, saro_left_default, saro_left_time},
    {13, 1, saro_kind::percent, {65, 21, 121, 47}, {1, 671}, 0.55f, saro_left_feedback},
    {14, 2, saro_kind::panorama, {125, 21, 181, 47}, {1, 698}, 0.0f, saro_left_panorama},
    {15, 3, saro_kind::percent, {185, 21, 241, 47}, {1, 1429}, 1.0f, saro_dry},
    {16, 4, saro_kind::time, {5, 55, 61, 81}, {247, 665}, saro_right_default, saro_right_time},
    {18, 5, saro_kind::percent, {65, 55, 121, 81}, {247, 692}, 0.55f, saro_right_feedback},
    {19, 6, saro_kind::panorama, {125, 55, 181, 81}, {247, 719}, 1.0f, saro_right_panorama},
    {20, 7, saro_kind::percent, {185, 55, 241, 81}, {170, 1429}, 0.3f, saro_wet},
    {21, 8, saro_kind::time, {5, 21, 61, 47}, {247, 557}, saro_left_default, saro_left_time},
    {23, 9, saro_kind::percent, {65, 21, 121, 47}, {247, 584}, 0.55f, saro_left_feedback},
    {24, 10, saro_kind::panorama, {125, 21, 181, 47}, {247, 611}, 0.0f, saro_left_panorama},
    {25, 12, saro_kind::size, {245, 55, 301, 81}, {247, 530}, 1.0f, saro_size},
};

const saro_delay_row* saro_row_of(int32_t tag) {
    for (const saro_delay_row& r : saro_delay_rows)
        if (r.tag == tag) return &r;
    return nullptr;
}

sheet_display_form saro_form(const saro_delay_row& r) {
    sheet_display_form f;
    f.rect = r.rect;
    f.tag = r.tag;
    f.parameter = r.parameter;
    f.look = r.look;
    f.dragged = CPoint(r.look.x + 56, r.look.y);
    f.typed = CPoint(r.look.x + 112, r.look.y);
    switch (r.kind) {
    case saro_kind::time:
        f.scale = 1499, f.offset = 1, f.steps = 14990, f.format = VST::Controls::format_time;
        break;
    case saro_kind::percent:
        f.scale = 100, f.offset = 0, f.steps = 1000, f.format = VST::Controls::format_percent_one_decimal;
        break;
    case saro_kind::panorama:
        f.scale = 200, f.offset = -100, f.steps = 2000, f.format = VST::Controls::format_pan;
        break;
    case saro_kind::size:
        f.scale = 15, f.offset = 1, f.steps = 15, f.format = VST::Controls::format_integer, f.drag_multiple = 1;
        break;
    }
    return f;
}

} // namespace

module_fx_edit_view* saro_delay_module_edit_view::create(const fx_view_args& args) {
    auto* delay = dynamic_cast<saro_delay_dsp_fx_module*>(args.module);
    return delay ? new saro_delay_module_edit_view(args, *delay) : nullptr;
}

saro_delay_module_edit_view::saro_delay_module_edit_view(const fx_view_args& args, saro_delay_dsp_fx_module& delay)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&delay), second_background(args.second_background) {
    if (second_background) second_background->remember();
    const filter_view_looks looks = filter_looks_of(args);
    add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Delay", effect_type));
    const auto display = [&](int32_t tag) { add_control(make_sheet_display(*this, looks, saro_form(*saro_row_of(tag)))); };
    const auto note = [&](int32_t tag, CRect rect, int32_t parameter, int32_t look_y) {
        add_control(make_sheet_note_menu(*this, looks, args, rect, tag, parameter, 17, false, CPoint(1, look_y),
                                         CPoint(57, look_y), CPoint(-3, 6)));
    };
    // In tag order.
    display(tag_left_time);
    note(tag_left_note, CRect(5, 21, 61, 47), 13, 752);
    for (int32_t t : {13, 14, 15, 16}) display(t);
    note(tag_right_note, CRect(5, 55, 61, 81), 14, 779);
    for (int32_t t : {18, 19, 20, 21}) display(t);
    note(tag_mono_note, CRect(5, 21, 61, 47), 13, 806);
    for (int32_t t : {23, 24, 25}) display(t);
    add_control(make_plain_switch(*this, CRect(245, 27, 301, 41), tag_sync, CPoint(114, 476)));
    update_visibility();
    for (const saro_delay_row& r : saro_delay_rows) control(r.tag)->setDefaultValue(r.default_value);
    control(tag_sync)->setDefaultValue(0.0f);
    update_controls();
}

saro_delay_module_edit_view::~saro_delay_module_edit_view() {
    if (second_background) second_background->forget();
}

CVSTControl* saro_delay_module_edit_view::control(int32_t tag) const {
    for (CVSTControl* c : controls)
        if (c->getTag() == tag) return c;
    return nullptr;
}

void saro_delay_module_edit_view::update_visibility() {
    const bool open = is_open();
    const bool mono = module->get_channel_info().get_channel_count() == 1;
    const bool sync = (module->get_mode() & saro_delay_m::mode_sync) != 0;
    bool changed = false;
    for (CVSTControl* c : controls) {
        const int32_t t = c->getTag();
        if (t < tag_left_time) continue;
        bool shown = open;
        if (open) {
            switch (t) {
            case tag_left_time:
            case tag_right_time: shown = !mono && !sync; break;
            case tag_left_note:
            case tag_right_note: shown = !mono && sync; break;
            case tag_left_feedback:
            case tag_left_panorama:
            case tag_right_feedback:
            case tag_right_panorama: shown = !mono; break;
            case tag_mono_time: shown = mono && !sync; break;
            case tag_mono_note: shown = mono && sync; break;
            case tag_mono_feedback:
            case tag_mono_panorama: shown = mono; break;
            default: break; // dry, wet, size and sync
            }
        }
        if (c->isVisible() == shown) continue;
        c->setVisible(shown);
        changed = true;
    }
    if (changed) setDirty(true);
}

void saro_delay_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (const saro_delay_row& r : saro_delay_rows) control(r.tag)->setValue(unit(r.get(*module)));
    control(tag_sync)->setValue((module->get_mode() & saro_delay_m::mode_sync) != 0 ? 1.0f : 0.0f);
}

void saro_delay_module_edit_view::control_changed(platform::gui::CControl* c) {
    const int32_t t = c->getTag();
    const float v = fx_control_input(c->getValue());
    const bool link = (module->get_mode() & saro_delay_m::mode_link) != 0;
    switch (t) {
    case tag_left_time:
    case tag_mono_time:
        module->set_parameter(0, v);
        if (link) module->set_parameter(4, v);
        break;
    case tag_right_time:
        if (link) module->set_parameter(0, v);
        module->set_parameter(4, v);
        break;
    case tag_left_feedback:
    case tag_mono_feedback:
        module->set_feedback_left(v);
        if (link) module->set_feedback_right_normalized(v);
        break;
    case tag_right_feedback:
        if (link) module->set_feedback_left(v);
        module->set_feedback_right_normalized(v);
        break;
    case tag_left_panorama:
    case tag_mono_panorama:
        module->set_panorama_left(v);
        if (link) module->set_panorama_right_normalized(v);
        break;
    case tag_right_panorama:
        if (link) module->set_panorama_left(v);
        module->set_panorama_right_normalized(v);
        break;
    case tag_dry: module->set_dry_mix(v); break;
    case tag_wet: module->set_wet_mix_normalized(v); break;
    case tag_size: module->set_size(std::floor(v * 15.0f + 0.5f) + 1.0f); break;
    case tag_sync: {
        const uint32_t mode = module->get_mode();
        module->set_mode(c->getValue() == 1.0f ? (mode | saro_delay_m::mode_sync) : (mode & ~uint32_t(saro_delay_m::mode_sync)));
        update_controls();
        update_visibility();
        return;
    }
    case tag_left_note:
    case tag_right_note:
    case tag_mono_note: update_controls(); return;
    default: return;
    }
    update_controls();
    // Only the touched control's parameter, though a link moved both channels.
    const saro_delay_row* r = saro_row_of(t);
    send_parameter_change(r->parameter, unit(r->get(*module)));
}

bool saro_delay_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<saro_delay_module_edit_view*>(this);
    module->clear_changed();
    self->update_controls();
    self->update_visibility();
    return true;
}

void saro_delay_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        if (CBitmap* look = getBackground()) {
            const CPoint origin = bitmap_offsets[0];
            look->drawTransparent(context, size_, is_open() ? origin : CPoint(origin.x, origin.y + bitmap_open_height));
        }
        draw_controls(context);
        draw_saro_label(context, size_);
        if (is_selected()) draw_selection_frame(get_header_bitmap(), context, size_);
    }
    setDirty(false);
}

} // namespace VST::quendel
