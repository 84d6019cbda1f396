#include "editor/modulation/module_menus.h"

#include <algorithm>
#include <vector>

#include "editor/core/module_rack.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace VST::quendel {

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using platform::option_menu::node;

// ---- int menus -------------------------------------------------------------------------------

void module_menu_clear_checks(platform::option_menu::menu& menu) {
    menu.set_checked_all(menu.items().first(), nullptr, false);
}

// ---- the edit scope --------------------------------------------------------------------------

using scope_item = std::pair<int, int>;

enum scope_command : int {
    scope_select_entry = 0,
    scope_select_alternates = -2,
    scope_deselect_alternates = -3,
    scope_select_sections = -4,
    scope_deselect_sections = -5,
    scope_select_in_alternate = -6,
    scope_deselect_in_alternate = -7,
    scope_select_free = -8,
    scope_deselect_free = -9,
    scope_select_in_any_alternate = -11,
    scope_deselect_in_any_alternate = -12,
};

bool scope_is_plain(const keygroup& s) { return !s.is_layer_section() && s.get_owner_alternate() == 0; }
bool scope_selected(const keygroup& s) { return s.has_flag(keygroup::flag_edit_selected); }

bool scope_in_any_alternate(layer_audio& layer, const keygroup& s) {
    return std::any_of(layer.get_alternates().begin(), layer.get_alternates().end(),
                       [&](const alternate& a) { return a.contains_section(s.get_id()); });
}

// What the menu lists of a layer, in its order: by name when the layer's option says so.
struct scope_lists {
    std::vector<alternate*> alternates;
    std::vector<keygroup*> plain;
    std::vector<keygroup*> free;
};

scope_lists scope_lists_of(layer_audio& layer) {
    scope_lists l;
    for (alternate& a : layer.get_alternates()) l.alternates.push_back(&a);
    for (keygroup& s : layer.get_sections())
        if (scope_is_plain(s)) l.plain.push_back(&s);
    if (layer.get_view_options() & layer_audio::view_alphabetical) {
        std::sort(l.alternates.begin(), l.alternates.end(),
                  [](const alternate* a, const alternate* b) { return a->get_name() < b->get_name(); });
        std::sort(l.plain.begin(), l.plain.end(),
                  [](const keygroup* a, const keygroup* b) { return a->get_name() < b->get_name(); });
    }
    for (keygroup* s : l.plain)
        if (!scope_in_any_alternate(layer, *s)) l.free.push_back(s);
    return l;
}

void scope_deselect_all(layer_audio& layer) {
    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
}

// Performs a command; false when it changed nothing that the editor must follow. The groups of
// one alternate, of the free sections and of the alternates' members are the layer's own
// selections, so the menu and the section page agree on which sections they are.
bool scope_perform(layer_audio& layer, int command, int id) {
    switch (command) {
    case scope_select_entry: {
        keygroup* entry = layer.get_sections().find_by_id(id);
        if (!entry) return false;
        scope_deselect_all(layer);
        entry->set_flag(keygroup::flag_edit_selected, true);
        return true;
    }
    case scope_select_alternates:
        scope_deselect_all(layer);
        layer.get_sections().select_alternate_sections();
        return true;
    case scope_deselect_alternates: layer.get_sections().deselect_alternate_sections(); return true;
    case scope_select_sections:
        scope_deselect_all(layer);
        layer.get_sections().select_ordinary_sections();
        return true;
    case scope_deselect_sections: layer.get_sections().deselect_free_sections(); return true;
    case scope_select_in_alternate:
        scope_deselect_all(layer);
        layer.select_alternate_sections_for_editing(id);
        return true;
    case scope_deselect_in_alternate: layer.deselect_alternate_sections_for_editing(id); return true;
    case scope_select_free:
        scope_deselect_all(layer);
        layer.select_free_sections_for_editing();
        return true;
    case scope_deselect_free: layer.deselect_free_sections_for_editing(); return true;
    case scope_select_in_any_alternate:
        scope_deselect_all(layer);
        layer.select_alternate_members_for_editing();
        return true;
    case scope_deselect_in_any_alternate: layer.deselect_alternate_members_for_editing(); return true;
    default: return false;
    }
}

} // namespace

// ---- int menus -----------------------------------------------------------------------------------

std::string short_label_of_value(platform::option_menu::menu_ex<int>& menu, int value) {
    const node* n = platform::option_menu::find_item_by_int(menu, value);
    return n ? n->get()->short_label : std::string();
}

void check_only_value(platform::option_menu::menu_ex<int>& menu, int value) {
    module_menu_clear_checks(menu);
    menu.set_checked(platform::option_menu::find_item_by_int(menu, value), true);
}

lfo_type_option_menu::lfo_type_option_menu(void* owner, dsp::sampler::lfo_dsp_module* m,
                                           VST::Controls::CVSTControlListener* owner_view)
    : menu_ex<int>(owner), module(m), view(owner_view) {
    add_item(nullptr, "sine", 1);
    add_item(nullptr, "triangle", 2);
    add_item(nullptr, "square", 3);
    add_item(nullptr, "saw", 4);
    add_item(nullptr, "random", 5);
}

std::string lfo_type_option_menu::get_text() {
    return module ? short_label_of_value(*this, module->get_waveform()) : std::string();
}

void lfo_type_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    check_only_value(*this, module ? module->get_waveform() : -1);
}

void lfo_type_option_menu::item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) {
    if (const int* wave = data_of(item); wave && module) module->set_waveform(*wave);
}

step_mod_type_option_menu::step_mod_type_option_menu(void* owner, bool with_forward_backward)
    : menu_ex<int>(owner), forward_backward(with_forward_backward) {
    add_item(nullptr, "loop forward", "loop", loop_forward);
    if (forward_backward) add_item(nullptr, "loop forward/backward", "loop FB", loop_forward_backward);
    add_item(nullptr, "no loop", "no loop", no_loop);
}

std::string step_mod_type_option_menu::get_text() { return short_label_of_value(*this, get_value()); }

void step_mod_type_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    check_only_value(*this, get_value());
}

void step_mod_type_option_menu::item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) {
    if (const int* mode = data_of(item)) set_value(*mode);
}

int32_t step_seq_loop_menu::get_value() { return module ? module->get_loop_mode() : -1; }

void step_seq_loop_menu::set_value(int32_t mode) {
    if (!module) return;
    module->set_loop_mode(mode);
    module->set_changed(true);
}

int32_t step_mod_loop_menu::get_value() { return module ? module->get_play_mode() : -1; }

void step_mod_loop_menu::set_value(int32_t mode) {
    if (module) module->set_play_mode(mode);
}

int32_t arpeggiator_loop_menu::get_value() { return module ? module->get_loop_mode() : -1; }

void arpeggiator_loop_menu::set_value(int32_t mode) {
    if (!module) return;
    module->set_loop_mode(mode);
    module->set_changed(true);
}

// ---- the edit scope ------------------------------------------------------------------------------

modules_edit_select::modules_edit_select(VST::Controls::CVSTControlListener* target, void* owner,
                                         sampler_engine* the_engine)
    : menu_ex<std::pair<int, int>>(owner), event_target(target), engine(the_engine) {}

void modules_edit_select::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    layer_audio* layer = engine ? lookup_selected_layer(*engine) : nullptr;
    if (!layer) return;
    const scope_lists l = scope_lists_of(*layer);
    const bool alternates = !l.alternates.empty();
    const bool plain = !l.plain.empty();
    const bool free = !l.free.empty();
    const bool in_alternates = l.free.size() < l.plain.size();
    const int32_t disabled = platform::option_menu::disabled;
    const auto separator = [&](node* parent) { add_item(parent, separator_label, scope_item{0, 0}, platform::option_menu::separator); };
    const auto check_if = [](bool on) { return on ? platform::option_menu::checked : 0; };
    const keygroup* layer_entry = layer->get_sections().find_by_id(keygroup::layer_section_id);
    const auto entry_selected = [&](int32_t id) {
        const keygroup* e = layer->get_sections().find_by_id(id);
        return e && scope_selected(*e);
    };

    add_item(nullptr, "select layer", scope_item{0, keygroup::layer_section_id},
             check_if(layer_entry && scope_selected(*layer_entry)));
    separator(nullptr);

    node* select_alternate = add_submenu(nullptr, "select alternate", scope_item{0, 0}, alternates ? 0 : disabled);
    bool any = false;
    for (const alternate* a : l.alternates) {
        const bool on = entry_selected(a->own_section_id);
        add_item(select_alternate, a->get_name(), scope_item{0, a->own_section_id}, check_if(on));
        any |= on;
    }
    if (any) set_checked(select_alternate, true);
    separator(nullptr);

    node* select_section = add_submenu(nullptr, "select section", scope_item{0, 0}, plain ? 0 : disabled);
    bool any_section = false;
    for (const alternate* a : l.alternates) {
        bool holds = false;
        bool marked = false;
        node* sub = add_submenu(select_section, a->get_name(), scope_item{0, 0});
        for (const keygroup* s : l.plain) {
            if (!a->contains_section(s->get_id())) continue;
            holds = true;
            marked |= scope_selected(*s);
            add_item(sub, s->get_name(), scope_item{0, s->get_id()}, check_if(scope_selected(*s)));
        }
        if (!holds) set_enabled(sub, false);
        if (marked) set_checked(sub, true);
        any_section |= marked;
    }
    if (free && alternates) separator(select_section);
    for (const keygroup* s : l.free) {
        add_item(select_section, s->get_name(), scope_item{0, s->get_id()}, check_if(scope_selected(*s)));
        any_section |= scope_selected(*s);
    }
    if (any_section) set_checked(select_section, true);
    separator(nullptr);

    add_item(nullptr, "select all alternates", scope_item{scope_select_alternates, 0}, alternates ? 0 : disabled);
    add_item(nullptr, "select all sections", scope_item{scope_select_sections, 0}, plain ? 0 : disabled);
    add_item(nullptr, "select all free sections", scope_item{scope_select_free, 0}, free ? 0 : disabled);
    const auto per_alternate = [&](const char* label, int all_command, int one_command) {
        node* sub = add_submenu(nullptr, label, scope_item{0, 0}, in_alternates ? 0 : disabled);
        add_item(sub, "all alternates", scope_item{all_command, 0});
        if (alternates) separator(sub);
        for (const alternate* a : l.alternates) add_item(sub, a->get_name(), scope_item{one_command, a->get_id()});
    };
    per_alternate("select all sections in alternate", scope_select_in_any_alternate, scope_select_in_alternate);
    separator(nullptr);
    add_item(nullptr, "deselect all alternates", scope_item{scope_deselect_alternates, 0}, alternates ? 0 : disabled);
    add_item(nullptr, "deselect all sections", scope_item{scope_deselect_sections, 0}, plain ? 0 : disabled);
    add_item(nullptr, "deselect all free sections", scope_item{scope_deselect_free, 0}, free ? 0 : disabled);
    per_alternate("deselect all sections in alternate", scope_deselect_in_any_alternate, scope_deselect_in_alternate);
}

void modules_edit_select::item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) {
    const scope_item* data = data_of(item);
    if (!data || (data->first == 0 && data->second == 0)) return;
    layer_audio* layer = engine ? lookup_selected_layer(*engine) : nullptr;
    if (!layer || !scope_perform(*layer, data->first, data->second)) return;
    if (event_target) event_target->message(message_modulation_scope_changed, nullptr);
}

void show_edited_scope(sampler_engine& engine, module_rack& rack) {
    layer_audio* layer = lookup_selected_layer(engine);
    keygroup* only = nullptr;
    int32_t selected = 0;
    if (layer)
        for (keygroup& s : layer->get_sections())
            if (scope_selected(s) && ++selected == 1) only = &s;
    if (layer && selected == 1)
        rack.set_modules(&only->modifiers(), &layer->get_modules());
    else
        rack.clear();
}

} // namespace VST::quendel
