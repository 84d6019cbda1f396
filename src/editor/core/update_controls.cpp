#include "editor/core/update_controls.h"

#include <cmath>

#include "controls/automated_control_menu.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/text_edit.h"
#include "gui/control.h"

namespace VST::quendel::update {

namespace {

template <class Form>
bool update_take_target(platform::gui::CView* view, const dsp::sampler::automation_item& address) {
    auto* form = dynamic_cast<Form*>(view);
    if (!form) return false;
    form->set_automation_item(address);
    return true;
}

template <class Form>
bool update_copy_target(platform::gui::CView* view, const dsp::sampler::automation_item& address) {
    auto* form = dynamic_cast<Form*>(view);
    if (!form) return false;
    form->target = address;
    return true;
}

} // namespace

void set_value(const table& t, int32_t tag, float value) {
    auto* control = t.control_as<platform::gui::CControl>(tag);
    if (!control) return;
    control->setValue(std::isfinite(value) ? value : 0.0f);
    control->setDirty(true);
}

void set_enabled(const table& t, int32_t tag, bool enabled) {
    if (auto* control = t.control_as<VST::Controls::CVSTControl>(tag)) control->setEnabled(enabled);
}

void set_shown(const table& t, int32_t tag, bool shown) {
    if (auto* view = t.control_by_tag(tag); view && view->isVisible() != shown) view->setVisible(shown);
}

void redraw(const table& t, int32_t tag) {
    if (auto* view = t.control_by_tag(tag)) view->setDirty(true);
}

void set_text(const table& t, int32_t tag, const std::string& text) {
    auto* field = t.control_as<VST::Controls::text_edit>(tag);
    if (!field) return;
    field->editing = false;
    field->set_text(text);
    field->setDirty(true);
}

void refresh_text(const table& t, int32_t tag, const std::string& text) {
    auto* field = t.control_as<VST::Controls::text_edit>(tag);
    if (!field || field->editing) return;
    set_text(t, tag, text);
}

void set_address(const table& t, int32_t tag, const dsp::sampler::automation_item& address) {
    using namespace VST::quendel;
    platform::gui::CView* view = t.control_by_tag(tag);
    if (!view) return;
    if (auto* menu = dynamic_cast<automation_vst_option_menu*>(view)) {
        menu->target = address;
        if (auto* model = dynamic_cast<automated_control_menu*>(menu->get_menu())) model->target = address;
    } else if (!update_take_target<automation_knob>(view, address) &&
               !update_take_target<automation_on_off_button>(view, address) &&
               !update_take_target<automation_kick_button>(view, address) &&
               !update_copy_target<automation_param_display>(view, address) &&
               !update_copy_target<automation_horizontal_switch>(view, address) &&
               !update_copy_target<automation_step_button>(view, address) &&
               !update_copy_target<automation_vertical_slider>(view, address)) {
        update_copy_target<automation_horizontal_slider>(view, address);
    }
    view->setDirty(true);
}

void set_automation_on(const table& t, int32_t tag, bool on) {
    using namespace VST::quendel;
    platform::gui::CView* view = t.control_by_tag(tag);
    if (auto* display = dynamic_cast<automation_param_display*>(view))
        display->automation_on = on;
    else if (auto* button = dynamic_cast<automation_on_off_button*>(view))
        button->set_automation_enabled(on);
    else if (auto* menu = dynamic_cast<automation_vst_option_menu*>(view))
        menu->automation_on = on;
    else
        return;
    view->setDirty(true);
}

dsp::sampler::automation_item make_address(int32_t target_type, int32_t set_index, int32_t layer_id,
                                           int32_t section_id, int32_t group_id, int32_t parameter, float curve) {
    dsp::sampler::automation_item a;
    a.target_type = target_type;
    a.set_index = set_index;
    a.layer_id = layer_id;
    a.section_id = section_id;
    a.group_id = group_id;
    a.parameter = parameter;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    a.curve = curve;
    return a;
}

} // namespace VST::quendel::update
