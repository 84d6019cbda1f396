#include "ui/native_popup_menu.h"

namespace platform::native_popup_menu {

namespace {

std::vector<ui::menu_item> lower_level(const std::vector<node>& nodes) {
    std::vector<ui::menu_item> items;
    for (const node& n : nodes) {
        if (n.flags & hidden) continue;
        ui::menu_item item;
        if (n.flags & separator) {
            item.separator = true;
            items.push_back(std::move(item));
            continue;
        }
        item.title = n.label;
        item.checked = (n.flags & checked) != 0;
        item.enabled = (n.flags & disabled) == 0;
        if (n.flags & submenu) {
            item.submenu = true;
            item.children = lower_level(n.children);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The child shown at the index, counting only what is not hidden.
const node* shown_child(const node& parent, int index) {
    if (index < 0) return nullptr;
    int shown = 0;
    for (const node& n : parent.children) {
        if (n.flags & hidden) continue;
        if (shown++ == index) return &n;
    }
    return nullptr;
}

void dump_level(const std::vector<ui::menu_item>& items, int depth, std::string& text) {
    for (const ui::menu_item& item : items) {
        text.append(std::size_t(depth) * 2, ' ');
        if (item.separator) {
            text += "-----\n";
            continue;
        }
        text += item.checked ? "[x] " : "[ ] ";
        text += item.title;
        if (!item.enabled) text += " (disabled)";
        if (item.submenu || !item.children.empty()) text += " >";
        text += '\n';
        dump_level(item.children, depth + 1, text);
    }
}

} // namespace

ui::pop_up_menu lower(const node& root, int x, int y) {
    ui::pop_up_menu menu;
    menu.items = lower_level(root.children);
    menu.x = x;
    menu.y = y;
    return menu;
}

const node* chosen(const node& root, const ui::menu_choice& path) {
    const node* at = &root;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        // Only a submenu title leads further down.
        if (depth > 0 && !(at->flags & submenu)) return nullptr;
        at = shown_child(*at, path[depth]);
        if (!at) return nullptr;
    }
    if (at == &root || (at->flags & (submenu | separator | disabled))) return nullptr;
    return at;
}

const node* show(const node& root, int x, int y) {
    if (root.children.empty()) return nullptr;
    const ui::menu_choice answer = ui::get_back_end().show_pop_up_menu(lower(root, x, y));
    return chosen(root, answer);
}

std::string dump(const ui::pop_up_menu& menu) {
    std::string text;
    dump_level(menu.items, 0, text);
    return text;
}

} // namespace platform::native_popup_menu
