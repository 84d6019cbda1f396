#include "editor/effects/impulse_model_edit_view.h"

#include <cctype>
#include <cstdlib>

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "controls/value_formatters.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_view_pairs.h"
#include "editor/effects/impulse_model_menus.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"

namespace VST::quendel {

namespace {

constexpr CPoint impulse_menu_look{272, 918};
constexpr CPoint impulse_menu_pressed_look{272, 931};

} // namespace

int32_t picture_frame_of(const std::string& text, int32_t frames) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > frames) break; // past the strip already
    }
    if (negative || frames <= 1) return 0;
    return n >= frames - 1 ? frames - 1 : int32_t(n);
}

impulse_model_edit_view::impulse_model_edit_view(const fx_view_args& args,
                                                 dsp::sampler::impulse_model_dsp_fx_module& module,
                                                 const impulse_panel_table& panel)
    : module_fx_edit_view(args.base(panel.open_height)), model(&module), table(panel) {}

void impulse_model_edit_view::build(const fx_view_args& args, platform::option_menu::menu* models) {
    const filter_view_looks looks = filter_looks_of(args);
    preset_menu = add_control(make_chain_preset_control(*this, args, table.preset_folder, table.type));
    model_menu = add_control(make_fx_menu_control(*this, CRect(17, 34, 145, 47), tag_model_menu, models,
                                                  impulse_model_menu::no_model_text, impulse_menu_look,
                                                  impulse_menu_pressed_look));
    display_form gain;
    gain.rect = table.gain_display;
    gain.tag = tag_gain_display;
    gain.parameter = 0;
    gain.scale = 48.0;
    gain.offset = -24.0;
    gain.steps = 480.0;
    gain.format = VST::Controls::format_decibel;
    gain_display = add_control(make_value_display(*this, looks, gain));
    gain_knob = add_control(make_knob(*this, looks, {table.gain_knob, tag_gain_knob, 0, 480.0, std::nullopt, 40}));
    picture = add_control(new VST::Controls::CVSTPictureControl(table.picture, tag_picture, args.second_background,
                                                                table.picture_frames, table.picture_frame_height));
    if (table.has_color) {
        display_form color;
        color.rect = CRect(18, 70, 72, 81);
        color.tag = tag_color_display;
        color.parameter = 1;
        color.scale = table.color_scale;
        color.offset = table.color_offset;
        color.steps = table.color_steps;
        color.format = VST::Controls::format_percent_one_decimal;
        color_display = add_control(make_value_display(*this, looks, color));
        color_knob =
            add_control(make_knob(*this, looks, {CPoint(25, 86), tag_color_knob, 1, table.color_steps, std::nullopt, 40}));
    }
    show_controls();
    set_default_values();
    update_controls();
}

void impulse_model_edit_view::show_controls() {
    const bool open = is_open();
    for (VST::Controls::CVSTControl* c :
         {static_cast<VST::Controls::CVSTControl*>(model_menu), gain_display, gain_knob,
          static_cast<VST::Controls::CVSTControl*>(picture), color_display, color_knob})
        if (c) c->setVisible(open);
}

void impulse_model_edit_view::set_default_values() {
    for (VST::Controls::CVSTControl* c : {gain_display, gain_knob, color_display, color_knob})
        if (c) c->setDefaultValue(0.5f);
}

void impulse_model_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const float gain = fx_control_input(model->get_parameter(0));
    gain_display->setValue(gain);
    gain_knob->setValue(gain);
    if (color_display) {
        const float color = fx_control_input(model->get_color_normalized());
        color_display->setValue(color);
        color_knob->setValue(color);
    }
    // An empty picture text (no model chosen yet) leaves the picture as it is.
    const std::string text = model->copy_picture();
    if (!text.empty())
        picture->setValue(float(picture_frame_of(text, table.picture_frames)) / float(table.picture_frames - 1));
    if (platform::option_menu::menu* m = model_menu->get_menu()) {
        std::string text = m->get_text();
        if (text != model_menu->text) {
            model_menu->text = std::move(text);
            model_menu->setDirty(true);
        }
    }
}

int32_t impulse_model_edit_view::message(int32_t id, void*) {
    if (id != impulse_model_menu::model_changed_event) return 0;
    update_controls();
    show_controls();
    return 1;
}

void impulse_model_edit_view::control_changed(platform::gui::CControl* control) {
    const float x = fx_control_input(control->getValue());
    switch (control->getTag()) {
    case tag_gain_display:
    case tag_gain_knob:
        model->set_parameter(0, x);
        update_controls();
        send_parameter_change(0, fx_control_input(model->get_parameter(0)));
        return;
    case tag_color_display:
    case tag_color_knob:
        if (!color_display) return;
        model->set_color_normalized(x);
        update_controls();
        send_parameter_change(1, fx_control_input(model->get_color_normalized()));
        return;
    default: return;
    }
}

} // namespace VST::quendel
