#include "controls/key_option_menu.h"

#include <array>

namespace VST::quendel {

using platform::option_menu::node;
using platform::option_menu::node_list;

namespace {

constexpr std::array<const char*, 12> note_names = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Every node of the list and its submenus, depth first in tree order.
template <class Visit>
void visit_depth_first(const node_list& list, Visit& visit) {
    for (node* n = list.first(); n; n = list.next_of(n)) {
        visit(n);
        visit_depth_first(n->children(), visit);
    }
}

// The value of a node a user can choose; null for titles, separators, disabled items and
// items of another type.
const int* selectable_value(node* n) {
    const int* value = platform::option_menu::menu_ex<int>::data_of(n);
    if (!value) return nullptr;
    const int32_t flags = n->get()->flags;
    using namespace platform::option_menu;
    if (flags & (item_flags::submenu | item_flags::separator | item_flags::disabled)) return nullptr;
    return value;
}

} // namespace

std::string key_option_menu_ex::key_label(int key) {
    if (key < 0 || key >= key_count) return {};
    const int octave = key / 12 - 2;
    std::string label = note_names[size_t(key % 12)];
    if (octave >= 0) label += ' ';
    return label + std::to_string(octave);
}

key_option_menu_ex::key_option_menu_ex(void* owner, sampler_engine* the_engine, int default_value, bool none_item,
                                       bool learn_item)
    : option_menu_ex<int>(start_value, owner),
      engine(the_engine),
      has_none_item(none_item),
      has_learn_item(learn_item),
      default_key(default_value) {
    defer_items();
}

void key_option_menu_ex::make_items() {
    if (has_none_item) {
        add_item(nullptr, " -- ", none_key);
        add_separator(nullptr, start_value);
    }
    if (has_learn_item) {
        add_item(nullptr, "learn", learn_key);
        add_separator(nullptr, start_value);
    }
    for (int note = 0; note < 12; ++note) {
        node* sub = add_submenu(nullptr, note_names[size_t(note)], start_value);
        for (int key = note; key < key_count; key += 12) add_item(sub, key_label(key), key);
    }
}

key_option_menu_ex::~key_option_menu_ex() = default;

void key_option_menu_ex::update() {
    const int key = get_key();
    if (key == value) return;
    if (key == nothing) {
        text.clear();
        value = nothing;
    } else if (key == multiple) {
        text = "multiple";
        value = multiple;
    } else if (items_deferred() && key >= 0 && key < key_count) {
        // The tree nobody has looked at yet holds the key once, under its label.
        text = key_label(key);
        value = key;
    } else {
        set_value(key);
    }
}

node* key_option_menu_ex::nearest_item(int v, bool above) {
    node* best = nullptr;
    int best_value = 0;
    auto consider = [&](node* n) {
        const int* candidate = selectable_value(n);
        if (!candidate || (above ? *candidate <= v : *candidate >= v)) return;
        // Strictly better only: on equal values the first found stays.
        if (!best || (above ? *candidate < best_value : *candidate > best_value)) {
            best = n;
            best_value = *candidate;
        }
    };
    visit_depth_first(items(), consider);
    return best;
}

node* key_option_menu_ex::first_selectable_with(int v) {
    node* found = nullptr;
    auto match = [&](node* n) {
        const int* candidate = selectable_value(n);
        if (!found && candidate && *candidate == v) found = n;
    };
    visit_depth_first(items(), match);
    return found;
}

void key_option_menu_ex::select_next() {
    if (value < 0) {
        choose(first_selectable_with(0));
        return;
    }
    if (value > key_count - 2) return;
    choose(nearest_item(value, true));
}

void key_option_menu_ex::select_previous() {
    if (value < 0 || (!has_none_item && value < 1)) return;
    choose(nearest_item(value, false));
}

void key_option_menu_ex::select_default() { choose(first_selectable_with(default_key)); }

void key_option_menu_ex::choose(node* item) {
    if (item) item_selected(nullptr, item);
}

void key_option_menu_ex::item_selected(platform::option_menu::native_view*, node* item) {
    if (!item) return;
    if (const int* chosen = selectable_value(item)) {
        key_selected(*chosen);
        // What was written, as a bound may have held it: the next step of a drag goes on from
        // there, not from the key before, whether or not an update pass came between.
        update();
    }
}

} // namespace VST::quendel
