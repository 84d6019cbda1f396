#include "editor/menus/custom_ctrl_option_menu.h"

#include <algorithm>

#include "modulation/dsp_modifier.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

constexpr int custom_ctrl_title = -2;

// Only the items of controls: the titles carry -2.
node* custom_ctrl_item_of(platform::option_menu::menu& m, int number) {
    if (number < 0 || number > 127) return nullptr;
    return platform::option_menu::find_item_by_int(m, number);
}

} // namespace

custom_ctrl_option_menu::custom_ctrl_option_menu(void* owner, dsp::sampler::dsp_modifier& modifier_ref)
    : menu_ex<int>(owner), modifier(modifier_ref) {
    const struct {
        const char* title;
        const char* label;
        const char* short_label;
        int offset;
    } kinds[] = {{"knob ctrl #", "knob # ", "k # ", 0}, {"button ctrl #", "button # ", "b # ", 8}};
    for (const auto& kind : kinds) {
        node* title = add_submenu(nullptr, kind.title, custom_ctrl_title);
        for (int first = 1; first <= 64; first += 16) {
            node* range = add_submenu(title, std::to_string(first) + " - " + std::to_string(first + 15), custom_ctrl_title);
            for (int n = first; n < first + 16; ++n)
                add_item(range, kind.label + std::to_string(n), kind.short_label + std::to_string(n),
                         custom_knob_number(n) + kind.offset);
        }
    }
}

void custom_ctrl_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(custom_ctrl_item_of(*this, modifier.get_controller()), true);
}

void custom_ctrl_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    if (const int* value = data_of(item); value && *value != custom_ctrl_title)
        modifier.set_controller(std::clamp(*value, 0, 127));
    menu::item_selected(view, item);
}

std::string custom_ctrl_option_menu::get_text() {
    const node* n = custom_ctrl_item_of(*this, modifier.get_controller());
    return n ? n->get()->short_label : " -- ";
}

} // namespace VST::quendel
