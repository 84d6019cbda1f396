#include "editor/effects/sample_delay_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::sample_delay_dsp_fx_module;
using VST::Controls::CVSTControl;

constexpr double sample_delay_span_ms = 5000.0;

// Delay k of the module (0 left, 1 right, 2 centre) for a display tag, or -1.
int32_t sample_delay_channel_of(int32_t tag) {
    switch (tag) {
    case sample_delay_module_edit_view::tag_left: return 0;
    case sample_delay_module_edit_view::tag_right: return 1;
    case sample_delay_module_edit_view::tag_centre: return 2;
    default: return -1;
    }
}

sheet_display_form sample_delay_form(CRect rect, int32_t tag, int32_t parameter, int32_t look_y) {
    sheet_display_form f;
    f.rect = rect;
    f.tag = tag;
    f.parameter = parameter;
    f.scale = sample_delay_span_ms;
    f.offset = 0;
    f.steps = 50000;
    f.format = VST::Controls::format_time;
    f.look = CPoint(247, look_y);
    f.dragged = CPoint(303, look_y);
    f.typed = CPoint(359, look_y);
    f.text_inset = CPoint(-4, 6);
    return f;
}

} // namespace

module_fx_edit_view* sample_delay_module_edit_view::create(const fx_view_args& args) {
    auto* delay = dynamic_cast<sample_delay_dsp_fx_module*>(args.module);
    return delay ? new sample_delay_module_edit_view(args, *delay) : nullptr;
}

sample_delay_module_edit_view::sample_delay_module_edit_view(const fx_view_args& args,
                                                             sample_delay_dsp_fx_module& delay)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&delay), second_background(args.second_background) {
    if (second_background) second_background->remember();
    const filter_view_looks looks = filter_looks_of(args);
    add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Sample Delay", effect_type));
    add_control(make_sheet_display(*this, looks, sample_delay_form(CRect(17, 26, 73, 52), tag_left, 0, 476)));
    add_control(make_sheet_display(*this, looks, sample_delay_form(CRect(161, 26, 217, 52), tag_right, 1, 503)));
    add_control(make_plain_switch(*this, CRect(89, 32, 145, 46), tag_link, CPoint(171, 476)));
    add_control(make_sheet_display(*this, looks, sample_delay_form(CRect(89, 26, 145, 52), tag_centre, 2, 530)));
    const auto note = [&](CRect rect, int32_t tag, int32_t parameter, int32_t look_y) {
        add_control(make_sheet_note_menu(*this, looks, args, rect, tag, parameter, default_note_value, true,
                                         CPoint(130, look_y), CPoint(186, look_y), CPoint(-4, 12), 0x110000));
    };
    note(CRect(17, 26, 73, 52), tag_left_note, 10, 563);
    note(CRect(161, 26, 217, 52), tag_right_note, 11, 590);
    note(CRect(89, 26, 145, 52), tag_centre_note, 12, 617);
    add_control(make_sync_switch(*this, CRect(233, 32, 289, 46), tag_sync, 9));
    add_control(make_sync_switch(*this, CRect(161, 32, 217, 46), tag_mono_sync, 9));
    update_visibility();
    set_default_values();
    update_controls();
}

sample_delay_module_edit_view::~sample_delay_module_edit_view() {
    if (second_background) second_background->forget();
}

CVSTControl* sample_delay_module_edit_view::control(int32_t tag) const {
    for (CVSTControl* c : controls)
        if (c->getTag() == tag) return c;
    return nullptr;
}

bool sample_delay_module_edit_view::synced() const {
    return (module->get_options() & sample_delay_dsp_fx_module::option_sync) != 0;
}

void sample_delay_module_edit_view::set_default_values() {
    for (int32_t tag : {tag_left, tag_right, tag_centre, tag_link, tag_sync, tag_mono_sync})
        control(tag)->setDefaultValue(0.0f);
}

void sample_delay_module_edit_view::update_visibility() {
    const bool open = is_open();
    const bool mono = module->get_channel_info().get_layout_id() == 0;
    const bool sync = synced();
    const struct {
        int32_t tag;
        bool shown;
    } rule[] = {
        {tag_mono_sync, open && mono},
        {tag_centre, open && mono && !sync},
        {tag_centre_note, open && mono && sync},
        {tag_link, open && !mono},
        {tag_sync, open && !mono},
        {tag_left, open && !mono && !sync},
        {tag_right, open && !mono && !sync},
        {tag_left_note, open && !mono && sync},
        {tag_right_note, open && !mono && sync},
    };
    for (const auto& r : rule) {
        CVSTControl* c = control(r.tag);
        if (c->isVisible() == r.shown) continue;
        c->setVisible(r.shown);
        c->setDirty(true);
        setDirty(true);
    }
}

void sample_delay_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    for (int32_t tag : {tag_centre, tag_left, tag_right})
        control(tag)->setValue(unit(double(module->get_time(sample_delay_channel_of(tag))) / sample_delay_span_ms));
    const uint32_t o = module->get_options();
    control(tag_link)->setValue((o & sample_delay_dsp_fx_module::option_link) != 0 ? 1.0f : 0.0f);
    const float sync = (o & sample_delay_dsp_fx_module::option_sync) != 0 ? 1.0f : 0.0f;
    control(tag_sync)->setValue(sync);
    control(tag_mono_sync)->setValue(sync);
}

void sample_delay_module_edit_view::control_changed(platform::gui::CControl* c) {
    const int32_t t = c->getTag();
    const uint32_t o = module->get_options();
    if (const int32_t k = sample_delay_channel_of(t); k >= 0) {
        // The module's entry: with link on every delay takes the value.
        module->set_parameter(k, fx_control_input(c->getValue()));
        update_controls();
        send_parameter_change(k, unit(double(module->get_time(k)) / sample_delay_span_ms));
        return;
    }
    switch (t) {
    case tag_link:
        module->set_options(c->getValue() == 1.0f ? (o | sample_delay_dsp_fx_module::option_link)
                                                  : (o & ~uint32_t(sample_delay_dsp_fx_module::option_link)));
        update_controls();
        return;
    case tag_left_note:
    case tag_right_note:
    case tag_centre_note: update_controls(); return;
    case tag_sync:
    case tag_mono_sync:
        module->set_options(c->getValue() == 1.0f ? (o | sample_delay_dsp_fx_module::option_sync)
                                                  : (o & ~uint32_t(sample_delay_dsp_fx_module::option_sync)));
        module->set_recompute();
        update_controls();
        send_parameter_change(9, synced() ? 1.0f : 0.0f);
        update_visibility();
        return;
    default: return;
    }
}

bool sample_delay_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<sample_delay_module_edit_view*>(this);
    module->clear_changed();
    self->update_controls();
    self->update_visibility();
    return true;
}

void sample_delay_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    const bool usable = module->get_channel_info().get_layout_id() < 2;
    if (bypass_button->isEnabled() == usable) return;
    bypass_button->setEnabled(usable);
    bypass_button->setDirty(true);
}

void sample_delay_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        if (CBitmap* look = getBackground()) {
            const CPoint origin = bitmap_offsets[0];
            look->drawTransparent(context, size_, is_open() ? origin : CPoint(origin.x, origin.y + bitmap_open_height));
        }
        draw_controls(context);
        if (is_selected()) draw_selection_frame(get_header_bitmap(), context, size_);
    }
    setDirty(false);
}

} // namespace VST::quendel
