#include "editor/modulation/note_off_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/value_formatters.h"
#include "editor/modulation/module_menus.h"

namespace VST::quendel {

namespace {

constexpr uint32_t note_off_view_menu_style = 0x110000;
constexpr CColor note_off_view_black{0, 0, 0, 255};

module_display_spec note_off_view_spec(int32_t tag, const CRect& rect, int32_t parameter, CCoord look_x,
                                       double range) {
    module_display_spec s;
    s.rect = rect;
    s.tag = tag;
    s.parameter = parameter;
    s.range = range;
    s.steps = range;
    s.drag_step = 100;
    s.format = &VST::Controls::format_milliseconds;
    s.looks = {CPoint(look_x, 870), CPoint(look_x, 884), CPoint(look_x, 870)};
    return s;
}

} // namespace

note_off_module_option_menu::note_off_module_option_menu(void* owner, dsp::sampler::note_off_dsp_module* m,
                                                         VST::Controls::CVSTControlListener* owner_view)
    : menu_ex<int>(owner), module(m), view(owner_view) {
    for (int mode = 0; mode < dsp::sampler::note_off_mode_count; ++mode)
        add_item(nullptr, dsp::sampler::note_off_dsp_module::mode_label(mode),
                 dsp::sampler::note_off_dsp_module::mode_short_label(mode), mode);
}

std::string note_off_module_option_menu::get_text() {
    return module ? short_label_of_value(*this, module->get_mode()) : std::string();
}

void note_off_module_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    check_only_value(*this, module ? module->get_mode() : -1);
}

void note_off_module_option_menu::item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) {
    if (const int* mode = data_of(item); mode && module) module->set_mode(*mode);
}

module_edit_view* note_off_module_edit_view::create(const module_view_args& args) {
    auto* note_off = dynamic_cast<dsp::sampler::note_off_dsp_module*>(args.module);
    return note_off ? new note_off_module_edit_view(args, *note_off) : nullptr;
}

note_off_module_edit_view::note_off_module_edit_view(const module_view_args& args,
                                                     dsp::sampler::note_off_dsp_module& m)
    : module_edit_view(args, open_height_pixels, false, bypass_parameter), note_off(m) {
    add_preset_control(CRect(278, 1, 329, 15), tag_presets, "time modulator");
    minimum = add_control(make_display(note_off_view_spec(tag_minimum, CRect(135, 22, 230, 36), 0, 371, 10000)));
    maximum = add_control(make_display(note_off_view_spec(tag_maximum, CRect(234, 22, 329, 36), 1, 467, 99000)));
    // The control keeps the menu; the holder here lets go of it.
    memory::intrusive_ptr<note_off_module_option_menu> modes(new note_off_module_option_menu(menu_owner, &note_off, this));
    mode_menu = add_control(new VST::Controls::vst_option_menu(
        CRect(34, 22, 131, 36), this, tag_mode, shared_bitmap, shared_bitmap, CPoint(244, 870),
        note_off_view_menu_style, note_off_view_black, note_off_view_black, name_font, value_colour, CPoint(-3, -1),
        name_font_size, platform::gui::kRightText, modes.get(), " ", false, 1, CPoint(244, 870), CPoint(244, 884),
        display_colour, CPoint(244, 884), CPoint(), CRect()));
    minimum->setDefaultValue(0.0f);
    maximum->setDefaultValue(maximum_default);
    enable_controls();
    update_controls();
}

void note_off_module_edit_view::update_controls() {
    update_header();
    minimum->setValue(unit(note_off.get_minimum().get_normalized()));
    maximum->setValue(unit(note_off.get_maximum().get_normalized()));
}

void note_off_module_edit_view::enable_controls() {
    const bool open = is_open();
    minimum->setVisible(open);
    maximum->setVisible(open);
    mode_menu->setVisible(open);
}

void note_off_module_edit_view::control_changed(platform::gui::CControl* control) {
    const float v = control->getValue();
    switch (control->getTag()) {
    case tag_minimum: note_off.set_minimum_normalized(v); return;
    case tag_maximum: note_off.set_maximum_normalized(v); return;
    default:
        // The mode menu writes the mode itself.
        return;
    }
}

} // namespace VST::quendel
