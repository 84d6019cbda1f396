#pragma once
// Menu trees as text for the key menu tests, and the key item of a value.
#include <string>

#include "controls/option_menu.h"

namespace key_menu_test {

// One line per item: the label ("-" for a separator), " >" after a submenu title, "(x)" when
// checked, "(disabled)" when disabled; submenu items indented by two blanks.
inline void dump_level(const platform::option_menu::node_list& list, int depth, std::string& out) {
    using namespace platform::option_menu;
    for (node* n = list.first(); n; n = list.next_of(n)) {
        const menu_item& item = *n->get();
        out += std::string(size_t(depth) * 2, ' ');
        out += (item.flags & item_flags::separator) ? std::string("-") : item.label;
        if (item.flags & item_flags::submenu) out += " >";
        if (item.flags & item_flags::checked) out += " (x)";
        if (item.flags & item_flags::disabled) out += " (disabled)";
        out += '\n';
        dump_level(n->children(), depth + 1, out);
    }
}

// Only the top level.
inline std::string dump_top(const platform::option_menu::menu& m) {
    std::string out;
    const auto& list = m.items();
    for (auto* n = list.first(); n; n = list.next_of(n)) {
        const auto& item = *n->get();
        out += (item.flags & platform::option_menu::item_flags::separator) ? std::string("-") : item.label;
        if (item.flags & platform::option_menu::item_flags::checked) out += "(x)";
        if (item.flags & platform::option_menu::item_flags::disabled) out += "(disabled)";
        out += '|';
    }
    return out;
}

} // namespace key_menu_test
