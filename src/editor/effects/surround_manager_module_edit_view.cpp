#include "editor/effects/surround_manager_module_edit_view.h"

#include <algorithm>

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "editor/effects/delay_view_rows.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::surround_manager_dsp_fx_module;
using dsp::sampler::surround_manager_item;
using VST::Controls::CVSTControl;

constexpr int32_t manager_bottom_row = 190;
// The looks in the header sheet: the row's label, display and note grounds of the delay rows,
// and the manager's own link, solo, mute and phase switches.
constexpr CPoint manager_label_look{201, 1557};
constexpr CPoint manager_display_look{57, 1456};
constexpr CPoint manager_display_dragged{57, 1469};
constexpr CPoint manager_note_look{113, 1456};
constexpr CPoint manager_link_look{60, 1557};
constexpr CPoint manager_sync_look{410, 420};
// The switches are 13 rows high, and so are their frames.
constexpr int32_t manager_frame = 13;
constexpr CPoint manager_solo_look{117, 1557};
constexpr CPoint manager_mute_look{140, 1557};
constexpr CPoint manager_phase_look{168, 1557};

struct manager_column {
    CCoord left, right;
};
// By column: label, delay, note, gain, output, phase, mute, solo.
constexpr manager_column manager_columns[] = {{5, 28},    {185, 241}, {185, 241}, {125, 181},
                                              {245, 301}, {89, 121},  {58, 85},   {32, 54}};

CRect manager_rect(int32_t c, CCoord y) {
    const manager_column& col = manager_columns[c];
    return c == surround_manager_module_edit_view::label ? CRect(col.left, y, col.right, y + 14)
                                                         : CRect(col.left, y + 1, col.right, y + 14);
}

float manager_delay_value(const surround_manager_item& item) {
    const auto& d = item.get_delay();
    const double span = double(d.get_maximum()) - double(d.get_minimum());
    return module_fx_edit_view::unit(span > 0 ? (double(d.get()) - double(d.get_minimum())) / span : 0.0);
}
float manager_gain_value(const surround_manager_item& item) {
    return module_fx_edit_view::unit(double(item.get_gain_normalized()));
}
float manager_bit(const surround_manager_item& item, surround_manager_item::flag f) {
    return item.has(f) ? 1.0f : 0.0f;
}

void manager_place(CVSTControl* c, const CRect& r) {
    if (!(c->getViewSize() == r)) c->setViewSize(r, true);
}
void manager_show(CVSTControl* c, bool shown) {
    if (c->isVisible() != shown) c->setVisible(shown);
}

// An output menu that lists the module's layout as it is when it opens.
class manager_output_menu : public channel_select_menu_ex {
public:
    manager_output_menu(automation_access* engine, void* owner, const automation_item& target,
                        const surround_manager_dsp_fx_module& m)
        : channel_select_menu_ex(engine, owner, target, 0, m.get_channel_info(), false, true), module_(&m) {}
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override {
        configuration = module_->get_channel_info();
        channel_select_menu_ex::prepare(view, point);
    }
    // A speaker no item stands for (none, -1, or one the layout lacks) checks nothing and shows
    // nothing, where the menu would keep showing the speaker it showed before.
    void update() override {
        channel_select_menu_ex::update();
        int32_t v = 0;
        if (value < 0 || !from_target(last_value, v) || v == value) return;
        text.clear();
        value = -1;
    }

private:
    const surround_manager_dsp_fx_module* module_;
};

} // namespace

module_fx_edit_view* surround_manager_module_edit_view::create(const fx_view_args& args) {
    auto* manager = dynamic_cast<surround_manager_dsp_fx_module*>(args.module);
    return manager ? new surround_manager_module_edit_view(args, *manager) : nullptr;
}

surround_manager_module_edit_view::surround_manager_module_edit_view(const fx_view_args& args,
                                                                     surround_manager_dsp_fx_module& manager)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&manager), panel(args.background) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Channel Manager", effect_type));
    for (int32_t k = 0; k < row_count; ++k) {
        auto& row = rows[std::size_t(k)];
        const CCoord y = first_row_y + row_pitch * k;
        row[label] = add_control(make_row_label(*this, manager_rect(label, y), row_tag(k, label),
                                                audio_channel_info::position_name(k), manager_label_look));
        sheet_display_form d;
        d.rect = manager_rect(delay, y);
        d.tag = row_tag(k, delay);
        d.parameter = 2 * k;
        d.scale = 5000;
        d.offset = 0;
        d.steps = 50000;
        d.format = VST::Controls::format_time;
        d.look = manager_display_look;
        d.dragged = manager_display_dragged;
        d.typed = manager_display_look;
        d.text_inset = CPoint(-3, 0);
        row[delay] = add_control(make_sheet_display(*this, looks, d));
        row[note] = add_control(make_sheet_note_menu(*this, looks, args, manager_rect(note, y), row_tag(k, note),
                                                     23 + k, 0, true, manager_note_look, manager_note_look,
                                                     CPoint(-3, 0)));
        sheet_display_form g = d;
        g.rect = manager_rect(gain, y);
        g.tag = row_tag(k, gain);
        g.parameter = 2 * k + 1;
        g.scale = 48;
        g.offset = -24;
        g.steps = 480;
        g.format = VST::Controls::format_decibel;
        row[gain] = add_control(make_sheet_display(*this, looks, g));
        const automation_item out_address = control_address(*this, 34 + k);
        memory::intrusive_ptr<manager_output_menu> outputs(
            new manager_output_menu(engine, args.preset_context, out_address, *module));
        output_menus[std::size_t(k)] = outputs.get();
        row[output] = add_control(make_menu_control(*this, looks, manager_rect(output, y), row_tag(k, output),
                                                    outputs.get(), out_address, menu_look_56x13,
                                                    menu_look_56x13_pressed));
        row[phase] = add_control(
            make_plain_switch(*this, manager_rect(phase, y), row_tag(k, phase), manager_phase_look, manager_frame));
        row[mute] = add_control(
            make_plain_switch(*this, manager_rect(mute, y), row_tag(k, mute), manager_mute_look, manager_frame));
        row[solo] = add_control(
            make_plain_switch(*this, manager_rect(solo, y), row_tag(k, solo), manager_solo_look, manager_frame));
    }
    sync = add_control(make_sync_switch(*this, CRect(185, 22, 241, 35), tag_sync, 22, manager_sync_look, manager_frame));
    link = add_control(make_plain_switch(*this, CRect(245, 22, 301, 35), tag_link, manager_link_look, manager_frame));
    if (panel) panel->remember();
    update_layout();
    for (const auto& row : rows) {
        row[delay]->setDefaultValue(0.0f);
        row[gain]->setDefaultValue(0.5f);
    }
    sync->setDefaultValue(0.0f);
    link->setDefaultValue(0.0f);
    update_controls();
}

surround_manager_module_edit_view::~surround_manager_module_edit_view() {
    if (panel) panel->forget();
}

bool surround_manager_module_edit_view::synced() const {
    return module->get_item(0).has(surround_manager_item::flag_sync);
}

void surround_manager_module_edit_view::update_layout() {
    for (const auto& row : rows)
        for (CVSTControl* c : row) manager_show(c, false);
    const bool open = is_open();
    manager_show(sync, open);
    manager_show(link, open);
    const audio_channel_info info = module->get_channel_info();
    // A stored count past the layout table names no further speakers.
    const int32_t channels = std::clamp(info.get_channel_count(), 0, int32_t(audio_channel_info::position_count));
    if (open) {
        const bool by_note = synced();
        for (int32_t i = 0; i < channels; ++i) {
            const int32_t s = audio_channel_info::position_of_channel(info.get_layout_id(), i);
            if (s < 0 || s >= row_count) continue; // a generic channel keeps its line empty
            const CCoord y = first_row_y + row_pitch * i;
            const auto& row = rows[std::size_t(s)];
            for (int32_t c = 0; c < column_count; ++c) {
                CRect r = manager_rect(c, y);
                r.offset(size_.left, size_.top);
                manager_place(row[std::size_t(c)], r);
                manager_show(row[std::size_t(c)], c == delay ? !by_note : c == note ? by_note : true);
            }
        }
        open_height = base_height + row_pitch * channels;
    }
    setDirty(true);
}

void surround_manager_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    sync->setValue(synced() ? 1.0f : 0.0f);
    link->setValue((module->get_link() & surround_manager_dsp_fx_module::link_all) != 0 ? 1.0f : 0.0f);
    for (int32_t k = 0; k < row_count; ++k) {
        const surround_manager_item& item = module->get_item(k);
        const auto& row = rows[std::size_t(k)];
        row[delay]->setValue(manager_delay_value(item));
        row[gain]->setValue(manager_gain_value(item));
        row[phase]->setValue(manager_bit(item, surround_manager_item::flag_invert));
        row[mute]->setValue(manager_bit(item, surround_manager_item::flag_mute));
        row[solo]->setValue(manager_bit(item, surround_manager_item::flag_solo));
    }
    update_layout();
}

void surround_manager_module_edit_view::refresh_output_menus() const {
    for (channel_select_menu_ex* m : output_menus) {
        m->configuration = module->get_channel_info();
        m->build_items();
    }
}

bool surround_manager_module_edit_view::isDirty() const {
    if (module->is_changed()) {
        refresh_output_menus();
        const_cast<surround_manager_module_edit_view*>(this)->update_controls();
    }
    return module_fx_edit_view::isDirty();
}

void surround_manager_module_edit_view::control_changed(platform::gui::CControl* control) {
    const int32_t t = control->getTag();
    const float raw = control->getValue();
    const float v = fx_control_input(raw);
    if (t == tag_sync) {
        module->set_parameter(22, raw == 1.0f ? 1.0f : 0.0f);
        update_controls();
        send_parameter_change(22, synced() ? 1.0f : 0.0f);
        return;
    }
    if (t == tag_link) {
        module->set_linked(raw);
        update_controls();
        return;
    }
    if (t < 10 || t >= row_tag(row_count, 0)) return;
    const int32_t k = (t - 10) / 10;
    const int32_t c = (t - 10) % 10;
    const surround_manager_item& item = module->get_item(k);
    switch (c) {
    case delay:
        module->set_delay(k, v);
        update_controls();
        send_parameter_change(2 * k, manager_delay_value(item));
        return;
    case gain:
        module->set_gain(k, v);
        update_controls();
        send_parameter_change(2 * k + 1, manager_gain_value(item));
        return;
    case phase: module->set_phase_invert(k, raw); break;
    case mute: module->set_mute(k, raw); break;
    case solo: module->set_solo(k, raw); break;
    case note:
    case output: break; // the menus wrote their parameters themselves
    default: return;
    }
    update_controls();
}

void surround_manager_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        if (CBitmap* look = getBackground()) {
            if (!is_open()) {
                look->drawTransparent(context, size_, CPoint(0, open_height_pixels));
            } else {
                // The open look down to its last row; a taller panel repeats the plain ground
                // above that row, and the last row closes the panel at any height.
                const CCoord inner = size_.bottom - 1;
                const CCoord first = std::min(inner, size_.top + manager_bottom_row);
                look->drawTransparent(context, CRect(size_.left, size_.top, size_.right, first), CPoint());
                constexpr CCoord band = 20;
                for (CCoord y = first; y < inner; y += band)
                    look->drawTransparent(context, CRect(size_.left, y, size_.right, std::min(y + band, inner)),
                                          CPoint(0, manager_bottom_row - band));
                look->drawTransparent(context, CRect(size_.left, inner, size_.right, size_.bottom),
                                      CPoint(0, manager_bottom_row));
            }
        }
        draw_controls(context);
        if (is_selected()) draw_selection_frame(get_header_bitmap(), context, size_);
    }
    setDirty(false);
}

} // namespace VST::quendel
