#pragma once
// The platform pop-up of option menus: a tree of items is lowered to the back-end's pop-up
// menu, the installed back-end asks, and the index path it answers is mapped back to the tree
// node. The tree is never changed; hidden items are left out of the pop-up, and index paths
// count only the entries that were shown (separators included, as the back-end lists them).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/back_end.h"

namespace platform::native_popup_menu {

// Item flags, as the option menus keep them.
enum item_flags : int32_t {
    submenu = 0x1,   // a title whose children form a submenu; never chosen itself
    separator = 0x2, // a line; label and other bits are ignored
    checked = 0x4,
    disabled = 0x8,
    hidden = 0x10,   // left out of the pop-up
};

struct node {
    std::string label;          // UTF-8, untrusted: the back-end makes it safe to draw
    int32_t flags = 0;
    const void* item = nullptr; // the caller's item; not used here
    std::vector<node> children;
};

// The pop-up of the root's children at the point (window coordinates).
ui::pop_up_menu lower(const node& root, int x, int y);

// The node whose entry the path chose, or null when it names no choosable entry (dismissed,
// out of range, a separator, a submenu title or a disabled entry).
const node* chosen(const node& root, const ui::menu_choice& path);

// Asks the installed back-end. A root without children shows nothing; a root whose children
// are all hidden shows an empty pop-up. Null when nothing was chosen.
const node* show(const node& root, int x, int y);

// The lowered menu as text, one entry a line, indented two spaces a level, every flag shown:
// "[x] Label", "[ ] Label (disabled)", "[ ] Title >" with its entries below, "-----".
std::string dump(const ui::pop_up_menu& menu);

} // namespace platform::native_popup_menu
