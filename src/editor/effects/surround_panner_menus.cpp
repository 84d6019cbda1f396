#include "editor/effects/surround_panner_menus.h"

#include "fx/surround/surround_panner_dsp_fx_module.h"

namespace VST::quendel {

using platform::option_menu::node;

surround_panner_menu_base::surround_panner_menu_base(void* owner,
                                                     dsp::sampler::surround_panner_dsp_fx_module* m,
                                                     sampler_engine* e,
                                                     VST::Controls::CVSTControlListener* to)
    : menu_ex<int>(owner), module(m), engine(e), listener(to) {}

void surround_panner_menu_base::add_entry(const char* label, int value) {
    add_item(nullptr, label, value);
}

void surround_panner_menu_base::add_separator_entry() {
    add_item(nullptr, separator_text, -1, platform::option_menu::separator);
}

// The first item holding the value, separators left out: they carry -1, which no module holds
// as a mode or type, but a module read from a file might.
static node* surround_panner_item_of(surround_panner_menu_base& m, int value) {
    return platform::option_menu::find_item_if<int>(m, [value](int v) { return v == value && v >= 0; });
}

std::string surround_panner_menu_base::get_text() {
    if (!module) return {};
    const node* n = surround_panner_item_of(*this, read());
    return n ? n->get()->short_label : std::string();
}

void surround_panner_menu_base::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    if (module) set_checked_path(surround_panner_item_of(*this, read()), true);
}

void surround_panner_menu_base::item_selected(platform::option_menu::native_view*, node* item) {
    const int* value = data_of(item);
    if (!value || *value < 0 || (item->get()->flags & platform::option_menu::separator) || !module) return;
    store(*value);
    if (listener) listener->message(changed_event, nullptr);
}

surround_panner_mode::surround_panner_mode(void* owner, dsp::sampler::surround_panner_dsp_fx_module* m,
                                           sampler_engine* e, VST::Controls::CVSTControlListener* to)
    : surround_panner_menu_base(owner, m, e, to) {
    add_entry("stereo", 0);
    add_entry("mono", 1);
    add_separator_entry();
    add_entry("surround", 2);
}

int surround_panner_mode::read() const {
    return module->get_mode();
}
void surround_panner_mode::store(int value) {
    module->set_mode(value);
}

surround_panner_type::surround_panner_type(void* owner, dsp::sampler::surround_panner_dsp_fx_module* m,
                                           sampler_engine* e, VST::Controls::CVSTControlListener* to)
    : surround_panner_menu_base(owner, m, e, to) {
    add_entry("Free", 0);
    add_separator_entry();
    add_entry("x - Mirror", 1);
    add_entry("y - Mirror", 2);
    add_separator_entry();
    add_entry("xy - Mirror", 3);
    add_separator_entry();
    add_entry("sync", 4);
}

int surround_panner_type::read() const {
    return module->get_link_type();
}
void surround_panner_type::store(int value) {
    module->set_link_type(value);
}

} // namespace VST::quendel
