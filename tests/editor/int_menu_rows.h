#pragma once
// The top level of an int menu as rows (label, short label, flags, value), to compare with a
// table written from what the menu must hold; and a headless frame whose pop-ups a responder
// answers.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/option_menu.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace editor_test {

struct int_item_row {
    std::string label;
    std::string short_label;
    int32_t flags = 0;
    int value = 0;
    friend bool operator==(const int_item_row&, const int_item_row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const int_item_row& r) {
        return out << '"' << r.label << "\" / \"" << r.short_label << "\" flags " << r.flags << " value " << r.value;
    }
};

inline std::vector<int_item_row> int_item_rows(platform::option_menu::menu_ex<int>& menu) {
    using platform::option_menu::node;
    std::vector<int_item_row> rows;
    for (node* n = menu.items().first(); n; n = menu.items().next_of(n)) {
        const int* value = platform::option_menu::menu_ex<int>::data_of(n);
        rows.push_back({n->get()->label, n->get()->short_label, n->get()->flags, value ? *value : -999});
    }
    return rows;
}

struct popup_frame {
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    platform::gui::CFrame* frame = new platform::gui::CFrame(
        platform::gui::CRect(0, 0, 200, 100), std::make_unique<platform::gui::headless_port>(200, 100));
    popup_frame() { driver.attach(frame); }
    ~popup_frame() { frame->forget(); }
    popup_frame(const popup_frame&) = delete;
    popup_frame& operator=(const popup_frame&) = delete;
};

} // namespace editor_test
