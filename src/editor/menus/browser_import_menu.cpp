#include "editor/menus/browser_import_menu.h"

namespace VST::quendel {

namespace {

struct import_layout_row {
    const char* label;
    const char* short_label;  // null: the label
    int value;                // -1: a separator
    bool chromatic_only;      // also offered on the MIDI-file page
};

const import_layout_row import_layout_rows[] = {
    {"X-Y-Z, 1st vel at the top", "X-Y-Z, 1st vel on top", 0x102, false},
    {"X-Y-Z, 1st vel at the bottom", "X-Y-Z, 1st vel on bottom", 0x101, false},
    {"--------", nullptr, -1, false},
    {"multi key", nullptr, 0x201, false},
    {"multi key, with section", nullptr, 0x202, false},
    {"--------", nullptr, -1, false},
    {"chromatic", nullptr, 0x301, true},
    {"chromatic with sections per zone", "chromatic with sections", 0x302, false},
    {"chromatic white keys", nullptr, 0x311, true},
    {"chromatic white keys with sections per zone", "chromatic white sections", 0x312, false},
    {"chromatic black keys", nullptr, 0x321, true},
    {"chromatic black keys with sections per zone", "chromatic black sections", 0x322, false},
    {"--------", nullptr, -1, false},
    {"one key, 1st vel at the top", "one key, 1st vel on top", 0x402, false},
    {"one key, 1st vel at the bottom", "one key, 1st vel on bottom", 0x401, false},
};

} // namespace

browser_import_menu::browser_import_menu(void* owner) : option_menu_ex<int>(0, owner) {
    build_items();
    set_value(chromatic);
}

void browser_import_menu::build_items() {
    clear_children(items().first(), nullptr);
    for (const import_layout_row& r : import_layout_rows) {
        if (chromatic_only && !r.chromatic_only) continue;
        const std::string label = r.label;
        if (r.value == -1)
            add_item(nullptr, label, label, -1, platform::option_menu::separator);
        else
            add_item(nullptr, label, r.short_label ? std::string(r.short_label) : label, r.value);
    }
}

void browser_import_menu::prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) {
    build_items();
    option_menu_ex<int>::prepare(view, point);
}

void browser_import_menu::item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) {
    // A separator's -1 is never a layout; set_value would find the separator by it.
    if (const int* value = data_of(item); value && *value > 0) set_value(*value);
    menu::item_selected(view, item);
}

} // namespace VST::quendel
