#include "editor/mapping/zone_edit_options.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "editor/mapping/zone_editor.h"
#include "editor/menus/typed_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using platform::option_menu::separator;

constexpr const char* zone_menu_separator_line = "---------";

// One fixed item of the tree: label, action and flags.
struct zone_menu_row {
    const char* label;
    int action;
    int32_t flags;
};

constexpr zone_menu_row zone_menu_rows[] = {
    {"cut", zone_edit_options::action_cut, 0},
    {"copy", zone_edit_options::action_copy, 0},
    {"paste", zone_edit_options::action_paste, 0},
    {"delete", zone_edit_options::action_delete, 0},
    {"trim", zone_edit_options::action_trim, 0},
    {"select all", zone_edit_options::action_select_all, 0},
    {"deselect all", zone_edit_options::action_deselect_all, 0},
    {"invert selection", zone_edit_options::action_invert_selection, 0},
    {"duplicate", zone_edit_options::action_duplicate, 0},
    {"replace selected audio file", zone_edit_options::action_replace_file, 0},
    {zone_menu_separator_line, 0, separator},
    {"undo", zone_edit_options::action_undo, 0},
    {"redo", zone_edit_options::action_redo, 0},
    {zone_menu_separator_line, 0, separator},
    {"create new section for selected audio file(s)", zone_edit_options::action_new_section, 0},
    {"create sections for every selected audio file", zone_edit_options::action_section_per_zone, 0},
    {zone_menu_separator_line, 0, separator},
    {"move audio file(s) to section", zone_edit_options::action_move_submenu, platform::option_menu::submenu},
    {"copy audio file(s) to section", zone_edit_options::action_copy_submenu, platform::option_menu::submenu},
    {"remove from section(s)", zone_edit_options::action_remove_from_sections, 0},
    {"-------", 0, separator},
    {"root key center", zone_edit_options::action_root_key_center, 0},
    {"root key up", zone_edit_options::action_root_key_up, 0},
    {"root key down", zone_edit_options::action_root_key_down, 0},
};

// An ordinary section: no alternate owns it, and it is not the layer's own section.
bool zone_menu_is_ordinary(const keygroup& s) noexcept { return s.get_owner_alternate() == 0 && !s.is_layer_section(); }

bool zone_menu_is_free(layer_audio& layer, const keygroup& s) {
    if (!zone_menu_is_ordinary(s)) return false;
    for (const auto& a : layer.get_alternates())
        if (a.contains_section(s.get_id())) return false;
    return true;
}

} // namespace

zone_edit_options::zone_edit_options(dsp::sampler::zone_clipboard* clipboard, VST::Controls::CVSTControlListener* to,
                                     void* owner, sampler_engine* for_engine, const void* parent_window)
    : menu_ex(owner), zone_clipboard(clipboard), listener(to), engine(for_engine), dialog_parent(parent_window) {
    for (const zone_menu_row& row : zone_menu_rows) add_item(nullptr, row.label, {row.action, 0}, row.flags);
}

zone_edit_options::node* zone_edit_options::find(int command, int section_id) {
    return platform::option_menu::find_item_by_pair(items().first(), nullptr, {command, section_id});
}

void zone_edit_options::send(int32_t id, intptr_t data) {
    // A section id travels in the data pointer itself, as the editor reads it.
    if (listener) listener->message(id, reinterpret_cast<void*>(data));
}

void zone_edit_options::build_section_submenus(layer_audio& edited) {
    node* copy = find(action_copy_submenu);
    node* move = find(action_move_submenu);
    for (node* parent : {copy, move})
        if (parent) clear_children(parent->children().first(), nullptr);
    const auto add_section = [&](node* into_copy, node* into_move, const keygroup& s) {
        add_item(into_copy, s.get_name(), {action_copy_to_section, s.get_id()});
        add_item(into_move, s.get_name(), {action_move_to_section, s.get_id()});
    };

    bool any_alternate = false;
    for (const auto& a : edited.get_alternates()) {
        any_alternate = true;
        node* in_copy = add_submenu(copy, a.get_name(), {0, 0});
        node* in_move = add_submenu(move, a.get_name(), {0, 0});
        for (const keygroup& s : edited.get_sections())
            if (zone_menu_is_ordinary(s) && a.contains_section(s.get_id())) add_section(in_copy, in_move, s);
    }
    std::vector<const keygroup*> free;
    for (const keygroup& s : edited.get_sections())
        if (zone_menu_is_free(edited, s)) free.push_back(&s);
    if (any_alternate && !free.empty()) {
        add_item(copy, zone_menu_separator_line, {0, 0}, separator);
        add_item(move, zone_menu_separator_line, {0, 0}, separator);
    }
    if (free.size() <= std::size_t(block_size)) {
        for (const keygroup* s : free) add_section(copy, move, *s);
        return;
    }
    for (std::size_t first = 0; first < free.size(); first += std::size_t(block_size)) {
        char label[32];
        std::snprintf(label, sizeof label, "%zu - %zu", first + 1, first + std::size_t(block_size));
        node* block_copy = add_submenu(copy, label, {0, 0});
        node* block_move = add_submenu(move, label, {0, 0});
        const std::size_t end = std::min(free.size(), first + std::size_t(block_size));
        for (std::size_t i = first; i < end; ++i) add_section(block_copy, block_move, *free[i]);
    }
}

void zone_edit_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    if (!layer) return;
    layer_audio& l = *layer;
    build_section_submenus(l);
    const int32_t selected = l.count_selected_zones();
    const bool any_selected = selected > 0;
    bool any_ordinary = false;
    for (const keygroup& s : l.get_sections()) any_ordinary = any_ordinary || zone_menu_is_ordinary(s);
    const bool shown = l.count_visible_zones() > 0;
    const bool clipboard_full = zone_clipboard && !zone_clipboard->get_zones().empty();

    set_enabled(find(action_replace_file), selected == 1);
    set_enabled(find(action_undo), l.has_undo());
    set_enabled(find(action_redo), l.has_redo());
    for (int a : {action_select_all, action_invert_selection}) set_enabled(find(a), shown);
    for (int a : {action_cut, action_copy, action_delete, action_trim, action_root_key_up, action_root_key_down,
                  action_root_key_center, action_duplicate, action_deselect_all})
        set_enabled(find(a), any_selected);
    set_enabled(find(action_paste), clipboard_full);
    for (int a : {action_move_submenu, action_copy_submenu, action_remove_from_sections})
        set_enabled(find(a), any_selected && any_ordinary);
    for (int a : {action_new_section, action_section_per_zone}) set_enabled(find(a), true);
}

void zone_edit_options::item_selected(platform::option_menu::native_view* view, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (!layer || !value) return;
    // Submenu titles and separators carry actions that do nothing here.
    if (item->get()->flags & (platform::option_menu::submenu | separator)) return;
    run(value->first, value->second, view);
}

void zone_edit_options::run(int command, int section_id, platform::option_menu::native_view* view) {
    if (!layer) return;
    layer_audio& l = *layer;
    switch (command) {
    case action_new_section: {
        if (!zone_clipboard) return;
        dsp::sampler::keygroup_settings s;
        s.name = l.make_unique_name(new_section_name);
        // Into the map's layer: the project's selected layer may be another or none.
        const int32_t id = l.add_keygroup(std::make_unique<keygroup>(s));
        dsp::sampler::zone_clipboard::move_to_section(l, id);
        send(event_rename_section, id);
        send(event_sections_changed);
        send(event_zones_changed);
        send(event_section_list_to_end);
        return;
    }
    case action_cut:
        if (!zone_clipboard) return;
        send(event_clear_audio_editor);
        zone_clipboard->cut(l);
        break;
    case action_copy:
        if (zone_clipboard) zone_clipboard->copy(l);
        return;
    case action_paste:
        if (!zone_clipboard) return;
        l.deselect_all_zones();
        zone_clipboard->paste(l, zone_clipboard->get_paste_key(), dialog_parent);
        break;
    case action_delete:
        send(event_clear_audio_editor);
        l.delete_selected_zones(nullptr);
        break;
    case action_root_key_up:
        l.save_undo_zones();
        l.root_key_up();
        break;
    case action_root_key_down:
        l.save_undo_zones();
        l.root_key_down();
        break;
    case action_root_key_center:
        l.save_undo_zones();
        l.root_key_center();
        break;
    case action_trim:
        l.trim_to_selected_zones(nullptr);
        break;
    case action_copy_to_section:
        dsp::sampler::zone_clipboard::copy_to_section(l, section_id);
        break;
    case action_move_to_section:
        dsp::sampler::zone_clipboard::move_to_section(l, section_id);
        break;
    case action_invert_selection:
        l.invert_zone_selection();
        break;
    case action_select_all:
        l.select_visible_zones();
        break;
    case action_duplicate:
        dsp::sampler::zone_clipboard::duplicate_zones(l);
        break;
    case action_section_per_zone: {
        dsp::sampler::zone_vector zones;
        l.copy_zones_to(zones);
        for (const dsp::sampler::zone_ptr& z : zones) {
            if (!z->is_selected()) continue;
            dsp::sampler::keygroup_settings s;
            s.name = l.make_unique_name(z->get_name());
            const int32_t id = l.add_keygroup(std::make_unique<keygroup>(s));
            {
                dsp::sampler::shared_hold hold(l.get_zone_lock());
                z->set_section(id);  // MIDI-file zones keep theirs; their section is still made
            }
            l.rebuild_zone_lookup_for(*z);
        }
        send(event_sections_changed);
        l.deselect_invisible_zones();
        send(event_zones_changed);
        send(event_section_list_to_end);
        return;
    }
    case action_remove_from_sections:
        dsp::sampler::zone_clipboard::move_to_section(l, 0);
        break;
    case action_undo:
        send(event_clear_audio_editor);
        l.undo_zones();
        break;
    case action_redo:
        send(event_clear_audio_editor);
        l.redo_zones();
        break;
    case action_deselect_all:
        l.deselect_all_zones();
        break;
    case action_replace_file: {
        send(event_clear_audio_editor);
        ::quendel::filez::audio_pools* pools = engine ? engine->get_services().pools : nullptr;
        if (!pools) return;
        ::quendel::filez::audio_load_context context(*pools, true, view);
        l.replace_selected_zone_file(view, context);
        break;
    }
    default:
        return;
    }
    send(event_zones_changed);
}

void attach_zone_options_menu(zone_editor& map, dsp::sampler::zone_clipboard* clipboard,
                              VST::Controls::CVSTControlListener* listener, void* owner, sampler_engine* engine) {
    const memory::intrusive_ptr<zone_edit_options> menu(new zone_edit_options(clipboard, listener, owner, engine, nullptr));
    map.open_zone_menu = [menu](zone_editor& shown, const Controls::CPoint& where) {
        menu->layer = shown.get_layer();
        platform::gui::CFrame* frame = shown.getFrame();
        if (!frame) return;
        menu->dialog_parent = frame;
        menu->popup(frame, where);
    };
}

} // namespace VST::quendel
