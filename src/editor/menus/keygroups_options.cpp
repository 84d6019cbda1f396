#include "editor/menus/keygroups_options.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/typed_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"

namespace dsp::sampler {

void mark_for_module_edit(layer_audio& layer) {
    layer.set_flags(VST::quendel::keygroups_options::layer_unassigned_selected |
                    VST::quendel::keygroups_options::layer_midi_files_selected);
    for (keygroup& s : layer.get_sections())
        if (s.get_owner_alternate() == 0) s.set_flag(keygroup::flag_shown, true);
}

} // namespace dsp::sampler

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using platform::option_menu::node;
using options = keygroups_options;

constexpr const char* keygroups_line9 = "---------";
constexpr const char* keygroups_line7 = "-------";
constexpr const char* keygroups_title = "Holvo Oberlune";

bool keygroups_is_ordinary(const keygroup& s) noexcept { return s.get_owner_alternate() == 0; }
bool keygroups_is_listed(const keygroup& s) noexcept { return s.has_flag(keygroup::flag_shown); }

// A fixed row of the tree: label, command, flags, and the submenu it goes into (0 the root).
struct keygroups_row {
    const char* label;
    int command;
    int32_t flags;
    int parent; // 1 "root key", 2 "edit preferences", 3 "special"
};
constexpr int32_t S = platform::option_menu::submenu;
constexpr int32_t L = platform::option_menu::separator;

const keygroups_row keygroups_rows[] = {
    {"select all", 1, 0, 0},
    {"select unassigned audio files", 13, 0, 0},
    {"select midi files", 113, 0, 0},
    {"select section", 31, S, 0},
    {keygroups_line9, -111, L, 0},
    {"create new section for selected audio files(s)", 2, 0, 0},
    {"create sections for every selected audio file", 82, 0, 0},
    {keygroups_line9, 0, L, 0},
    {"cut", 3, 0, 0},
    {"copy", 4, 0, 0},
    {"paste", 5, 0, 0},
    {"delete", 6, 0, 0},
    {"trim", 14, 0, 0},
    {"select all", 35, 0, 0},
    {"deselect all", 135, 0, 0},
    {"invert selection", 33, 0, 0},
    {"duplicate", 36, 0, 0},
    {"replace selected audio file", 136, 0, 0},
    {keygroups_line9, 0, L, 0},
    {"undo", 84, 0, 0},
    {"redo", 85, 0, 0},
    {keygroups_line9, 0, L, 0},
    {"move audio file(s) to section", 15, S, 0},
    {"copy audio file(s) to section", 16, S, 0},
    {"remove from section(s)", 83, 0, 0},
    {keygroups_line7, 0, L, 0},
    {"cut selected section(s)", 192, 0, 0},
    {"copy selected section(s)", 92, 0, 0},
    {"paste section(s)", 91, 0, 0},
    {keygroups_line9, -112, L, 0},
    {"import section(s)", 71, 0, 0},
    {"export selected section(s)", 72, 0, 0},
    {"replace selected section incl. audio files", 271, 0, 0},
    {keygroups_line9, -113, L, 0},
    {"duplicate selected section", 18, 0, 0},
    {"rename selected section", 61, 0, 0},
    {keygroups_line7, -114, L, 0},
    {"delete selected section(s)", 19, 0, 0},
    {"delete selected section(s) incl. audio files", 93, 0, 0},
    {"delete all empty sections", 68, 0, 0},
    {"delete all sections", 62, 0, 0},
    {keygroups_line7, -115, L, 0},
    {"root key", 0, S, 0},
    {"root key center", 9, 0, 1},
    {"root key up", 7, 0, 1},
    {"root key down", 8, 0, 1},
    {keygroups_line7, 0, L, 0},
    {"edit preferences", 0, S, 0},
    {"show audio file name", 10, 0, 2},
    {"auto move root key", 11, 0, 2},
    {"show root key of selected zone", 110, 0, 2},
    {"show playing audio file", 64, 0, 2},
    {"show note on velocity", 65, 0, 2},
    {"show MIDI files", 98, 0, 2},
    {keygroups_line7, 0, L, 0},
    {"special", 0, S, 0},
    {"invert selected zone(s) velocity", 206, 0, 3},
    {"update selected audio file(s) information", 87, 0, 3},
    {"increment loop end position of selected zone(s)", 296, 0, 3},
    {keygroups_line7, 0, L, 3},
    {"classic alternate mode", 96, 0, 3},
    {"select audio file via MIDI input", 99, 0, 3},
};

// The preferences: command, the word the bit lives in (true: the layer flags), the bit, and
// whether a set bit means off.
struct keygroups_preference {
    int command;
    bool in_layer_flags;
    uint32_t bit;
    bool inverted;
    bool refresh;
};
const keygroups_preference keygroups_preferences[] = {
    {10, false, 0x1, false, true},
    {11, false, 0x8, false, true},
    {110, true, options::layer_root_key_hidden, true, true},
    {64, false, 0x2, false, true},
    {65, false, 0x4, false, true},
    {98, false, 0x20, true, true},
    {96, true, options::layer_classic_alternates, false, false},
    {99, true, options::layer_select_by_midi, false, true},
};

bool keygroups_preference_on(const layer_audio& layer, const keygroups_preference& p) {
    const uint32_t word = p.in_layer_flags ? layer.get_flags() : layer.get_view_options();
    return ((word & p.bit) != 0) != p.inverted;
}

// The hidden set of the MIDI view.
constexpr int keygroups_section_items[] = {1,   13,  113, 31, -111, -112, -113, -114, -115, 192, 92,
                                           91,  71,  72,  271, 18,  61,   19,   93,   68,   62};

void keygroups_by_name(std::vector<const keygroup*>& sections) {
    std::stable_sort(sections.begin(), sections.end(),
                     [](const keygroup* a, const keygroup* b) { return a->get_name() < b->get_name(); });
}

void keygroups_clear_list_selection(layer_audio& layer) {
    layer.clear_flags(options::layer_unassigned_selected | options::layer_midi_files_selected);
    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_shown, false);
}

} // namespace

bool command_equals(const std::pair<int, int>& value, int key) { return value.first == key; }

keygroups_options::keygroups_options(dsp::sampler::zone_clipboard& zones, VST::Controls::CVSTControlListener& to,
                                     void* owner, hd_access& files, ::quendel::filez::audio_pools& pools,
                                     sampler_engine& for_engine)
    : menu_ex(owner), zone_clipboard(zones), listener(to), hd(files), audio_pools(pools), engine(for_engine) {}

node* keygroups_options::find(int command) {
    return platform::option_menu::find_item_if(items().first(), nullptr, command, command_equals);
}

void keygroups_options::send(int32_t id) { listener.message(id, nullptr); }
// The editor reads a section id from the pointer's value, as every menu sends it.
void keygroups_options::send(int32_t id, int32_t argument) {
    listener.message(id, reinterpret_cast<void*>(intptr_t(argument)));
}

void keygroups_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    clear_children(items().first(), nullptr);
    build_fixed_items(*layer);
    build_section_submenus(*layer);
    set_marks(*layer);
}

void keygroups_options::build_fixed_items(layer_audio& layer) {
    node* parents[4] = {nullptr, nullptr, nullptr, nullptr};
    int next_parent = 1;
    for (const keygroups_row& r : keygroups_rows) {
        int32_t flags = r.flags;
        for (const keygroups_preference& p : keygroups_preferences)
            if (p.command == r.command && keygroups_preference_on(layer, p)) flags |= platform::option_menu::checked;
        node* n = (r.flags & L) != 0 ? add_separator(parents[r.parent], {r.command, 0})
                                     : add_item(parents[r.parent], r.label, {r.command, 0}, flags);
        if ((r.flags & S) != 0 && r.command == 0) parents[next_parent++] = n;
    }
}

void keygroups_options::build_section_submenus(layer_audio& layer) {
    node* select = find(31);
    node* copy = find(16);
    node* move = find(15);
    const bool by_name = (layer.get_view_options() & layer_audio::view_alphabetical) != 0;
    auto add_section = [&](node* into_select, node* into_copy, node* into_move, const keygroup& s) {
        if (into_select)
            add_item(into_select, s.get_name(), {20, s.get_id()},
                     keygroups_is_listed(s) ? platform::option_menu::checked : 0);
        if (into_copy) add_item(into_copy, s.get_name(), {21, s.get_id()});
        if (into_move) add_item(into_move, s.get_name(), {22, s.get_id()});
    };

    std::vector<const dsp::sampler::alternate*> alternates;
    for (const auto& a : layer.get_alternates()) alternates.push_back(&a);
    if (by_name)
        std::stable_sort(alternates.begin(), alternates.end(),
                         [](const auto* a, const auto* b) { return a->get_name() < b->get_name(); });
    for (const auto* a : alternates) {
        node* in_select = add_submenu(select, a->get_name(), {0, 0});
        node* in_copy = add_submenu(copy, a->get_name(), {0, 0});
        node* in_move = add_submenu(move, a->get_name(), {0, 0});
        std::vector<const keygroup*> members;
        for (const keygroup& s : layer.get_sections())
            if (keygroups_is_ordinary(s) && a->contains_section(s.get_id())) members.push_back(&s);
        if (by_name) keygroups_by_name(members);
        if (members.empty()) {
            set_enabled(in_select, false);
            continue;
        }
        add_item(in_select, "show all sections", {86, a->get_id()});
        add_separator(in_select, {0, 0});
        bool any_listed = false;
        for (const keygroup* s : members) {
            add_section(in_select, in_copy, in_move, *s);
            any_listed = any_listed || keygroups_is_listed(*s);
        }
        if (any_listed) set_checked(in_select, true);
    }
    if (!alternates.empty() && layer.count_free_sections() != 0)
        for (node* n : {select, copy, move}) add_separator(n, {0, 0});

    std::vector<const keygroup*> free;
    for (const keygroup& s : layer.get_sections())
        if (keygroups_is_ordinary(s) &&
            std::none_of(layer.get_alternates().begin(), layer.get_alternates().end(),
                         [&](const auto& a) { return a.contains_section(s.get_id()); }))
            free.push_back(&s);
    if (by_name) keygroups_by_name(free);
    for (const keygroup* s : free) add_section(select, nullptr, nullptr, *s);
    if (free.size() <= std::size_t(group_size)) {
        for (const keygroup* s : free) add_section(nullptr, copy, move, *s);
        return;
    }
    for (std::size_t first = 0; first < free.size(); first += group_size) {
        const std::string label = std::to_string(first + 1) + " - " + std::to_string(first + group_size);
        node* group_copy = add_submenu(copy, label, {0, 0});
        node* group_move = add_submenu(move, label, {0, 0});
        const std::size_t end = std::min(free.size(), first + group_size);
        for (std::size_t i = first; i < end; ++i) add_section(nullptr, group_copy, group_move, *free[i]);
    }
}

void keygroups_options::set_marks(layer_audio& layer) {
    const bool midi_view = (layer.get_flags() & layer_midi_view) != 0;
    for (int command : keygroups_section_items) set_item_enabled(find(command), !midi_view);

    int32_t ordinary = 0;
    int32_t listed = 0;
    for (const keygroup& s : layer.get_sections()) {
        ordinary += keygroups_is_ordinary(s) ? 1 : 0;
        listed += keygroups_is_listed(s) ? 1 : 0;
    }
    const int32_t empty = layer.count_empty_sections();
    set_enabled(find(62), ordinary > 0);
    set_enabled(find(68), empty > 0);
    set_checked(find(31), listed > 0);
    if (listed == 1) {
        for (int c : {18, 61, 271}) set_enabled(find(c), true);
    } else {
        for (int c : {72, 18, 61, 271}) set_enabled(find(c), false);
    }
    for (int c : {72, 19, 93, 92, 192}) set_enabled(find(c), listed > 0);
    set_enabled(find(84), layer.has_undo());
    set_enabled(find(85), layer.has_redo());
    set_checked(find(13), (layer.get_flags() & layer_unassigned_selected) != 0);
    set_checked(find(113), (layer.get_flags() & layer_midi_files_selected) != 0);
    set_checked(find(96), (layer.get_flags() & layer_classic_alternates) != 0);
    const bool visible = layer.count_visible_zones() != 0;
    set_enabled(find(35), visible);
    set_enabled(find(33), visible);

    int32_t selected_zones = 0;
    {
        dsp::sampler::zone_vector zones;
        layer.copy_zones_to(zones);
        for (const auto& z : zones) selected_zones += z->is_selected() ? 1 : 0;
    }
    set_enabled(find(136), selected_zones == 1);
    for (int c : {3, 4, 6, 14, 7, 8, 9, 36, 135, 206}) set_enabled(find(c), selected_zones > 0);
    set_enabled(find(91), !hd.get_section_clipboard().empty());
    set_enabled(find(5), !zone_clipboard.get_zones().empty());
    set_enabled(find(31), ordinary > 0);
    for (int c : {16, 15, 83}) set_enabled(find(c), selected_zones > 0 && ordinary > 0);
    for (const keygroups_preference& p : keygroups_preferences)
        if (p.command != 96) set_checked(find(p.command), keygroups_preference_on(layer, p));
}

void keygroups_options::item_selected(platform::option_menu::native_view* view, node* item) {
    const std::pair<int, int>* chosen = data_of(item);
    if (!chosen) return;
    layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    try {
        if (run_zone_command(*layer, chosen->first, chosen->second, view)) return;
        const section_command_setting setting{engine, hd, audio_pools, listener, view, view, false, write_section_file};
        run_section_command(setting, chosen->first);
    } catch (const err::exception& e) {
        platform::message_box(e.what(), keygroups_title, nullptr);
    } catch (const std::exception& e) {
        log_unexpected("mapping menu", e.what());
    } catch (...) {
        log_unexpected("mapping menu", "an unknown error");
    }
}

bool keygroups_options::run_zone_command(layer_audio& layer, int command, int argument,
                                         platform::option_menu::native_view* view) {
    const void* parent = view;
    auto refresh = [&] { send(0x10000); };
    for (const keygroups_preference& p : keygroups_preferences) {
        if (p.command != command) continue;
        if (p.in_layer_flags)
            (layer.get_flags() & p.bit) != 0 ? layer.clear_flags(p.bit) : layer.set_flags(p.bit);
        else
            layer.set_view_options(layer.get_view_options() ^ p.bit);
        if (p.refresh) refresh();
        return true;
    }
    switch (command) {
    case 1:
        dsp::sampler::mark_for_module_edit(layer);
        layer.select_visible_zones();
        refresh();
        return true;
    case 13:
    case 113:
        keygroups_clear_list_selection(layer);
        layer.set_flags(command == 13 ? layer_unassigned_selected : layer_midi_files_selected);
        command == 13 ? layer.select_unassigned_zones() : layer.select_midi_zones();
        refresh();
        return true;
    case 20: {
        keygroups_clear_list_selection(layer);
        // A section deleted since the pop-up is simply not found: no zone gets selected.
        if (keygroup* s = layer.find_section(argument); s && keygroups_is_ordinary(*s)) {
            s->set_flag(keygroup::flag_shown, true);
            layer.select_section_zones(argument);
        } else {
            layer.deselect_all_zones();
        }
        refresh();
        return true;
    }
    case 86:
        layer.deselect_all_zones();
        keygroups_clear_list_selection(layer);
        layer.select_sections_in_alternate(argument);
        layer.select_visible_zones();
        refresh();
        return true;
    case 2: {
        dsp::sampler::keygroup_settings s;
        s.name = layer.make_unique_name("untitled new section");
        const int32_t id = layer.add_keygroup(std::make_unique<keygroup>(s));
        dsp::sampler::zone_clipboard::move_to_section(layer, id);
        send(0x10001, id);
        send(0x1001E);
        refresh();
        send(0x1003C);
        return true;
    }
    case 82: {
        dsp::sampler::zone_vector zones;
        layer.copy_zones_to(zones);
        for (const auto& z : zones) {
            if (!z->is_selected()) continue;
            dsp::sampler::keygroup_settings s;
            s.name = layer.make_unique_name(z->get_name());
            const int32_t id = layer.add_keygroup(std::make_unique<keygroup>(s));
            {
                dsp::sampler::shared_hold hold(layer.get_zone_lock());
                z->set_section(id); // MIDI-file zones keep theirs
            }
            layer.rebuild_zone_lookup_for(*z);
        }
        layer.refresh_sections();
        send(0x1001E);
        layer.deselect_visible_zones();
        refresh();
        send(0x1003C);
        return true;
    }
    case 3:
        send(0x1003B);
        zone_clipboard.cut(layer);
        refresh();
        return true;
    case 4:
        zone_clipboard.copy(layer);
        return true;
    case 5:
        layer.deselect_all_zones();
        zone_clipboard.paste(layer, zone_clipboard.get_paste_key(), parent);
        refresh();
        return true;
    case 6:
        send(0x1003B);
        layer.delete_selected_zones(parent);
        refresh();
        return true;
    case 14:
        layer.trim_to_selected_zones(parent);
        refresh();
        return true;
    case 35:
        layer.select_visible_zones();
        refresh();
        return true;
    case 135:
        layer.deselect_all_zones();
        refresh();
        return true;
    case 33:
        layer.invert_zone_selection();
        refresh();
        return true;
    case 36:
        dsp::sampler::zone_clipboard::duplicate_zones(layer);
        refresh();
        return true;
    case 136: {
        send(0x1003B);
        ::quendel::filez::audio_load_context loading(audio_pools, true, parent, engine.get_services().host.global_data);
        layer.replace_selected_zone_file(parent, loading);
        refresh();
        return true;
    }
    case 84:
    case 85:
        send(0x1003B);
        command == 84 ? layer.undo_zones() : layer.redo_zones();
        refresh();
        return true;
    case 22:
    case 83:
        dsp::sampler::zone_clipboard::move_to_section(layer, command == 83 ? 0 : argument);
        refresh();
        return true;
    case 21:
        dsp::sampler::zone_clipboard::copy_to_section(layer, argument);
        refresh();
        return true;
    case 7:
    case 8:
    case 9:
        layer.save_undo_zones();
        command == 7 ? layer.root_key_up() : command == 8 ? layer.root_key_down() : layer.root_key_center();
        refresh();
        return true;
    case 206:
        layer.invert_selected_zones_velocity();
        refresh();
        return true;
    case 87:
        layer.update_zone_file_info();
        refresh();
        return true;
    case 296:
        layer.increment_selected_zones_loop_end();
        send(0x1003B);
        refresh();
        return true;
    default:
        return false;
    }
}

} // namespace VST::quendel
