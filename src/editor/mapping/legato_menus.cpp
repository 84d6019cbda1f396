#include "editor/mapping/legato_menus.h"

#include <string>
#include <vector>

#include "base/platform/dialogs.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::legato;
using platform::option_menu::checked;
using platform::option_menu::disabled;

constexpr const char* legato_delete_question = "Are you sure to delete the selected Legato?";
constexpr const char* legato_delete_all_question = "Are you sure to delete all Legatos?";

bool legato_menu_is_ordinary(const keygroup& s) noexcept { return s.get_owner_alternate() == 0 && !s.is_layer_section(); }

bool legato_menu_in_steps(layer_audio& l, int32_t id) {
    for (const dsp::sampler::alternate& a : l.get_alternates())
        if (a.contains_section(id)) return true;
    return false;
}

} // namespace

// ---- the entries ------------------------------------------------------------------------------

legato_section_edit_select::legato_section_edit_select(VST::Controls::CVSTControlListener* to, void* owner,
                                                       const void* parent_window)
    : menu_ex(owner), listener(to), dialog_parent(parent_window) {}

void legato_section_edit_select::send(int32_t id, intptr_t data) {
    // A legato id travels in the data pointer itself, as the editor reads it.
    if (listener) listener->message(id, reinterpret_cast<void*>(data));
}

void legato_section_edit_select::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    if (!layer) return;
    layer_audio& l = *layer;
    clear_children(items().first(), nullptr);
    const bool none = l.get_legatos().size() == 0 || l.get_selected_legato() == 0;
    const int32_t edit_flags = none ? disabled : 0;
    add_item(nullptr, "create new legato", {command_create, 0});
    add_separator(nullptr, {command_separator, 0});
    for (const auto& entry : l.get_legatos()) {
        const bool selected = entry->get_id() == l.get_selected_legato();
        add_item(nullptr, entry->get_name(), {command_select, entry->get_id()}, selected ? checked : 0);
    }
    if (l.get_legatos().size() > 0) add_separator(nullptr, {command_separator, 0});
    add_item(nullptr, "rename selected legato", {command_rename, 0}, edit_flags);
    add_item(nullptr, "delete selected legato", {command_delete, 0}, edit_flags);
    add_item(nullptr, "delete all legatos", {command_delete_all, 0}, edit_flags);
    add_separator(nullptr, {command_separator, 0});
    add_item(nullptr, "bypass all", {command_bypass_all, 0}, l.is_legato_bypassed() ? checked : 0);
    add_item(nullptr, "next key only", {command_next_key_only, 0},
             (l.get_second_flags() & flag_next_key_only) != 0 ? checked : 0);
}

void legato_section_edit_select::item_selected(platform::option_menu::native_view*, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (!value || (item->get()->flags & platform::option_menu::separator)) return;
    run(value->first, value->second);
}

void legato_section_edit_select::run(int command, int legato_id) {
    if (!layer || command < command_create || command > command_next_key_only) return;
    layer_audio& l = *layer;
    switch (command) {
    case command_create: {
        const legato made(l.make_unique_legato_name(new_legato_name), 0);
        const int32_t id = l.add_legato(made);
        l.set_selected_legato(id);
        send(event_legato_list_to_end, id);
        send(event_alternate_page);
        send(event_rename_legato, id);
        return;
    }
    case command_rename:
        send(event_rename_legato, l.get_selected_legato());
        return;
    case command_delete:
        // Asked before any lock is taken: the alert runs its own loop.
        if (!platform::message_box_ok_cancel(legato_delete_question, platform::alert_title, dialog_parent)) return;
        l.remove_legato(l.get_selected_legato());
        if (l.get_legatos().size() > 0) l.set_selected_legato(l.get_legatos()[0].get_id());
        send(event_refresh_all);
        return;
    case command_select:
        l.set_selected_legato(legato_id);
        send(event_refresh_all);
        return;
    case command_bypass_all:
        l.set_legato_bypass(!l.is_legato_bypassed());
        send(event_alternate_page);
        return;
    case command_delete_all:
        if (!platform::message_box_ok_cancel(legato_delete_all_question, platform::alert_title, dialog_parent)) return;
        l.remove_all_legatos();
        l.set_selected_legato(0);
        send(event_refresh_all);
        return;
    case command_next_key_only:
        l.set_second_flags(l.get_second_flags() ^ flag_next_key_only);
        send(event_alternate_page);
        return;
    default:
        return;  // 5 and 6 name nothing
    }
}

// ---- one target of the selected entry ---------------------------------------------------------

legato_section_select::legato_section_select(VST::Controls::CVSTControlListener* to, void* owner, int32_t target,
                                             sampler_engine* for_engine)
    : menu_ex(owner), listener(to), target_index(target), engine(for_engine) {}

int32_t legato_section_select::target_of(const legato& entry, int32_t target) {
    // The page numbers the targets 0..5, the layer's setters slots 1..6.
    if (target < 0 || target >= target_count) return 0;
    return layer_audio::get_legato_slot(entry, target + 1);
}

layer_audio* legato_section_select::selected_layer() const { return engine ? lookup_selected_layer(*engine) : nullptr; }

std::string legato_section_select::get_text() {
    layer_audio* l = selected_layer();
    const legato* entry = l ? l->find_legato_entry(l->get_selected_legato()) : nullptr;
    if (!entry || target_index < 0 || target_index >= target_count) return {};
    const int32_t v = target_of(*entry, target_index);
    if (v == value_unused) return "unused";
    if (v == value_layer) return "layer";
    const keygroup* s = v > 0 ? l->find_section(v) : nullptr;
    if (!s) return {};
    std::string text(s->get_owner_alternate() != 0 ? "alternates" : "sections");
    text.append(path_separator);
    text.append(s->get_name());
    return text;
}

void legato_section_select::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    layer_audio* found = selected_layer();
    if (!found) return;
    layer_audio& l = *found;
    clear_children(items().first(), nullptr);
    const legato* entry = l.find_legato_entry(l.get_selected_legato());
    const int32_t x = entry ? target_of(*entry, layer_target) : value_none;
    const int32_t v = entry ? target_of(*entry, target_index) : value_none;

    add_item(nullptr, "unused", value_unused, v == value_unused ? checked : 0);
    if (target_index == layer_target) {
        add_separator(nullptr, value_none);
        const bool taken = x != value_layer && l.is_main_slot_of_legato(value_layer);
        add_item(nullptr, "layer", value_layer, taken ? disabled : 0);
    }
    const auto offered = [&](int32_t z, bool ordinary) {
        if (ordinary && legato_menu_in_steps(l, z)) return false;
        const bool source = l.is_main_slot_of_legato(z);
        if (target_index != layer_target) return !source;
        return !l.is_section_used_by_legato(z) && !(source && z != x);
    };
    // Items in blocks of thirty under the title once there are more.
    const auto fill = [&](node* title, const std::vector<std::pair<std::string, int32_t>>& rows, bool ordinary) {
        const bool blocks = rows.size() > std::size_t(block_size);
        node* into = title;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (blocks && i % std::size_t(block_size) == 0) {
                const std::string label =
                    std::to_string(i + 1) + " - " + std::to_string(i + std::size_t(block_size));
                into = add_submenu(title, label, value_none);
            }
            add_item(into, rows[i].first, rows[i].second, offered(rows[i].second, ordinary) ? 0 : disabled);
        }
    };
    std::vector<std::pair<std::string, int32_t>> rows;
    for (const dsp::sampler::alternate& a : l.get_alternates()) rows.emplace_back(a.get_name(), a.own_section_id);
    add_separator(nullptr, value_none);
    fill(add_submenu(nullptr, "alternates", value_none), rows, false);
    rows.clear();
    for (const keygroup& s : l.get_sections())
        if (legato_menu_is_ordinary(s)) rows.emplace_back(s.get_name(), s.get_id());
    add_separator(nullptr, value_none);
    fill(add_submenu(nullptr, "sections", value_none), rows, true);

    // The item of the current value and its submenus checked; none for a value no item holds.
    if (v != value_none && v != value_unused)
        if (node* current = platform::option_menu::find_item_by_int(*this, v)) set_checked_path(current, true);
}

void legato_section_select::item_selected(platform::option_menu::native_view*, node* item) {
    const int* value = data_of(item);
    if (!value || (item->get()->flags & (platform::option_menu::separator | platform::option_menu::submenu))) return;
    assign(*value);
}

void legato_section_select::assign(int value) {
    layer_audio* l = selected_layer();
    if (!l || value == value_none || target_index < 0 || target_index >= target_count) return;
    l->set_selected_legato_slot(target_index + 1, value);
}

} // namespace VST::quendel
