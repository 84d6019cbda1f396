#include "editor/effects/vst_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"

namespace VST::quendel {

namespace {

constexpr CPoint vst_editor_button_look{292, 1568};
constexpr uint32_t vst_editor_button_style = 14;
constexpr int32_t vst_name_length = 128;
constexpr int32_t vst_name_font_size = 9;
const CColor vst_name_ground{0, 0, 0, 0};

} // namespace

module_fx_edit_view* vst_module_edit_view::create(const fx_view_args& args) {
    auto* slot = dynamic_cast<dsp::sampler::vst_dsp_fx_module*>(args.module);
    return slot ? new vst_module_edit_view(args, *slot) : nullptr;
}

namespace {

fx_view_setup vst_view_setup(const fx_view_args& args) {
    fx_view_setup s = args.base(vst_module_edit_view::open_height_pixels);
    s.origin = vst_module_edit_view::look_origin;
    return s;
}

} // namespace

vst_module_edit_view::vst_module_edit_view(const fx_view_args& args, dsp::sampler::vst_dsp_fx_module& vst_slot)
    : module_fx_edit_view(vst_view_setup(args)), slot(&vst_slot), available(args.colour_values[4]),
      unavailable(args.colour_values[5]) {
    editor_button = add_control(new VST::Controls::CVSTOnOffButton(CRect(241, 22, 297, 36), this, tag_editor,
                                                                   get_header_bitmap(), nullptr,
                                                                   vst_editor_button_style, vst_editor_button_look,
                                                                   14, true));
    name_field = add_control(new VST::Controls::text_edit(
        CRect(7, 23, 236, 35), this, tag_name, nullptr, CPoint(), 1.0, 0.0, nullptr, CPoint(), nullptr, CPoint(),
        available, available, vst_name_ground, vst_name_ground, available, 0, true, slot->get_panel_view()->display_name,
        vst_name_length, get_font_name(), vst_name_font_size, CPoint(2, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr,
        ""));
    show_controls();
    available_shown = true;
    update_controls();
}

void vst_module_edit_view::show_controls() {
    const bool open = is_open();
    editor_button->setVisible(open);
    name_field->setVisible(open);
}

void vst_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    const float shown = slot->is_plugin_editor_open() ? 1.0f : 0.0f;
    if (editor_button->getValue() != shown) {
        editor_button->setValue(shown);
        editor_button->setDirty(true);
    }
    // The published view only: a loader may be swapping the plug-in meanwhile.
    const bool available_now = slot->get_panel_view()->output.get_channel_count() > 0;
    if (available_now != available_shown) {
        available_shown = available_now;
        const CColor& c = available_now ? available : unavailable;
        name_field->text_color = c;
        name_field->selected_text_color = c;
        name_field->setDirty(true);
    }
}

void vst_module_edit_view::update_controls() {
    bypass_button->setValue(slot->is_bypassed() ? 1.0f : 0.0f);
    name_field->set_text(slot->get_panel_view()->display_name);
}

void vst_module_edit_view::control_changed(platform::gui::CControl* control) {
    if (control->getTag() != tag_editor) return; // edits of the name are not taken over
    if (control->getValue() == 1.0f)
        slot->open_plugin_editor();
    else
        slot->close_plugin_editor();
}

} // namespace VST::quendel
