#pragma once
// Menu trees as text for the automation tests: one line per item, indented two spaces a level,
// "label 0xVALUE" and the flags as letters (S submenu, - separator, C checked, D disabled).
#include <cstdio>
#include <string>
#include <vector>

#include "controls/option_menu.h"

namespace automation_test {

inline std::string item_line(platform::option_menu::node* n) {
    using namespace platform::option_menu;
    const menu_item& item = *n->get();
    const int* v = menu_ex<int>::data_of(n);
    char hex[32];
    std::snprintf(hex, sizeof hex, v && *v < 0 ? "%d" : "0x%X", v ? *v : 0);
    std::string line = item.label + " " + hex;
    if (item.flags & submenu) line += " S";
    if (item.flags & separator) line += " -";
    if (item.flags & checked) line += " C";
    if (item.flags & disabled) line += " D";
    return line;
}

inline void dump_list(const platform::option_menu::node_list& list, int depth, int max_depth, std::vector<std::string>& out) {
    for (platform::option_menu::node* n = list.first(); n; n = list.next_of(n)) {
        out.push_back(std::string(std::size_t(depth) * 2, ' ') + item_line(n));
        if (depth < max_depth) dump_list(n->children(), depth + 1, max_depth, out);
    }
}

// The tree down to max_depth levels below the top.
inline std::vector<std::string> dump(platform::option_menu::menu& m, int max_depth = 99) {
    std::vector<std::string> out;
    dump_list(m.items(), 0, max_depth, out);
    return out;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The node reached by labels from the top, or null.
inline platform::option_menu::node* find_path(platform::option_menu::menu& m, const std::vector<std::string>& labels) {
    const platform::option_menu::node_list* list = &m.items();
    platform::option_menu::node* found = nullptr;
    for (const std::string& label : labels) {
        found = nullptr;
        for (platform::option_menu::node* n = list->first(); n; n = list->next_of(n))
            if (n->get()->label == label) {
                found = n;
                break;
            }
        if (!found) return nullptr;
        list = &found->children();
    }
    return found;
}

inline std::string line_at(platform::option_menu::menu& m, const std::vector<std::string>& labels) {
    platform::option_menu::node* n = find_path(m, labels);
    return n ? item_line(n) : "(missing)";
}

} // namespace automation_test
