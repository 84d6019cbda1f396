#include "editor/mapping/alternates_section_select.h"

#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"

namespace VST::quendel {

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using platform::option_menu::checked;
using platform::option_menu::disabled;

constexpr std::pair<int, int> step_menu_no_value{-1, -1};
constexpr int step_menu_section = 1;

bool step_menu_is_ordinary(const keygroup& s) noexcept { return s.get_owner_alternate() == 0 && !s.is_layer_section(); }

// A section some legato entry names (any of its six targets), or one another alternate plays.
bool step_menu_is_taken(layer_audio& l, const alternate* selected, int32_t id) {
    if (l.is_section_used_by_legato(id) || l.is_main_slot_of_legato(id)) return true;
    if (selected && selected->contains_section(id)) return false;
    for (const alternate& a : l.get_alternates())
        if (&a != selected && a.contains_section(id)) return true;
    return false;
}

} // namespace

alternate* selected_alternate_of(layer_audio* layer) {
    return layer ? layer->find_alternate(layer->get_selected_alternate()) : nullptr;
}

int32_t edited_step_of(const alternate& a, int32_t table) {
    const int32_t step = table == 0 ? a.edited_main_step : a.edited_counter_step;
    return a.find_slot(table, step) ? step : -1;
}

alternates_section_select::alternates_section_select(void* naming, VST::Controls::CVSTControlListener* to,
                                                     void* owner, int32_t table)
    : menu_ex(owner), listener(to), naming_view(naming), table_index(table) {}

void alternates_section_select::set_layer(layer_audio* shown) {
    layer = shown;
    rebuild();
}

void alternates_section_select::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    rebuild();
}

void alternates_section_select::rebuild() {
    clear_children(items().first(), nullptr);
    if (!layer) {
        add_item(nullptr, "unused", {0, 0}, checked);
        add_separator(nullptr, step_menu_no_value);
        return;
    }
    layer_audio& l = *layer;
    const alternate* selected = selected_alternate_of(layer);
    int32_t current = 0;
    if (selected)
        if (const int32_t step = edited_step_of(*selected, table_index); step >= 0)
            current = alternate::slot_section(*selected->find_slot(table_index, step));
    add_item(nullptr, "unused", {0, 0}, current == 0 ? checked : 0);
    add_separator(nullptr, step_menu_no_value);

    std::vector<const keygroup*> ordinary;
    for (const keygroup& s : l.get_sections())
        if (step_menu_is_ordinary(s)) ordinary.push_back(&s);
    const bool blocks = ordinary.size() > std::size_t(block_size);
    node* into = nullptr;
    for (std::size_t i = 0; i < ordinary.size(); ++i) {
        if (blocks && i % std::size_t(block_size) == 0) {
            const std::string label = std::to_string(i + 1) + " - " + std::to_string(i + std::size_t(block_size));
            into = add_submenu(nullptr, label, step_menu_no_value);
        }
        const keygroup& s = *ordinary[i];
        int32_t flags = s.get_id() == current ? checked : 0;
        if (step_menu_is_taken(l, selected, s.get_id())) flags |= disabled;
        add_item(into, s.get_name(), {step_menu_section, s.get_id()}, flags);
    }
}

void alternates_section_select::item_selected(platform::option_menu::native_view*, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (!value || (value->first != 0 && value->first != step_menu_section)) return;
    assign(value->first == 0 ? 0 : value->second);
}

bool alternates_section_select::assign(int32_t section_id) {
    alternate* selected = selected_alternate_of(layer);
    if (!selected) return false;
    const int32_t step = edited_step_of(*selected, table_index);
    if (!selected->set_slot_section(table_index, step, section_id)) return false;
    layer->refresh_sections();
    layer->rebuild_remember_list();
    return true;
}

} // namespace VST::quendel
