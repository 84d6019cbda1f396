#include "menu_responder.h"

#include "ui/native_popup_menu.h"

namespace gui_test {

using namespace platform::ui;

namespace {

std::vector<std::string> split_path(const std::string& path) {
    static const std::string separator = " / ";
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = path.find(separator, start);
        parts.push_back(path.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + separator.size();
    }
}

} // namespace

void menu_responder::choose(const std::string& label_path) { answers_.push_back({false, label_path}); }

void menu_responder::dismiss() { answers_.push_back({}); }

menu_choice menu_responder::resolve(const pop_up_menu& menu, const std::string& label_path) {
    menu_choice choice;
    const std::vector<menu_item>* level = &menu.items;
    for (const std::string& label : split_path(label_path)) {
        int found = -1;
        for (std::size_t i = 0; level && i < level->size(); ++i) {
            const menu_item& item = (*level)[i];
            if (!item.separator && item.title == label) {
                found = int(i);
                break;
            }
        }
        if (found < 0) return {};
        choice.push_back(found);
        level = &(*level)[std::size_t(found)].children;
    }
    return choice;
}

menu_choice menu_responder::show_pop_up_menu(const pop_up_menu& menu) {
    last_ = platform::native_popup_menu::dump(menu);
    if (!answers_.empty()) {
        const answer next = answers_.front();
        answers_.pop_front();
        menu_choice choice;
        if (!next.dismiss) {
            choice = resolve(menu, next.path);
            if (choice.empty()) unresolved_.push_back(next.path);
        }
        queue_menu_answer(choice);
    }
    return scripted_back_end::show_pop_up_menu(menu);
}

std::string menu_responder::last_menu() const { return last_; }

} // namespace gui_test
