#include "editor/menus/browser_batch_option_menu.h"

namespace VST::quendel {

namespace {

struct batch_row {
    const char* label;
    int value;  // -1: a separator
    int32_t flags;
};

constexpr int32_t batch_hidden = platform::option_menu::hidden;
constexpr int32_t batch_separator = platform::option_menu::separator;

const batch_row batch_rows[] = {
    {"select batch", browser_batch_option_menu::none, batch_hidden},
    {"add attributes", browser_batch_option_menu::add_attributes, 0},
    {"add categories", browser_batch_option_menu::add_categories, 0},
    {"add keywords", browser_batch_option_menu::add_keywords, 0},
    {"add styles", browser_batch_option_menu::add_styles, 0},
    {"add instruments", browser_batch_option_menu::add_instruments, 0},
    {"--------", -1, batch_separator},
    {"replace attributes", browser_batch_option_menu::replace_attributes, 0},
    {"replace author name", browser_batch_option_menu::replace_author_name, 0},
    {"replace author notes", browser_batch_option_menu::replace_author_notes, 0},
    {"replace author weblink", browser_batch_option_menu::replace_author_weblink, 0},
    {"replace categories", browser_batch_option_menu::replace_categories, 0},
    {"replace keywords", browser_batch_option_menu::replace_keywords, 0},
    {"replace styles", browser_batch_option_menu::replace_styles, 0},
    {"replace instruments", browser_batch_option_menu::replace_instruments, 0},
    {"replace product config", browser_batch_option_menu::replace_product_config, 0},
    {"replace user notes", browser_batch_option_menu::replace_user_notes, 0},
    {"--------", -1, batch_separator},
    {"update audio file url(s)", browser_batch_option_menu::update_audio_file_urls, 0},
};

} // namespace

browser_batch_option_menu::browser_batch_option_menu(void* owner) : menu_ex<int>(owner) {
    for (const batch_row& r : batch_rows) add_item(nullptr, r.label, r.value, r.flags);
}

std::string browser_batch_option_menu::get_text() {
    // A separator's -1 is no operation, though an item carries it.
    if (current_operation < 0) return {};
    platform::option_menu::node* n = platform::option_menu::find_item_by_int(*this, current_operation);
    return n ? n->get()->short_label : std::string();
}

void browser_batch_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    if (current_operation >= 0) set_checked_path(platform::option_menu::find_item_by_int(*this, current_operation), true);
}

void browser_batch_option_menu::item_selected(platform::option_menu::native_view* view,
                                              platform::option_menu::node* item) {
    if (const int* value = data_of(item); value && *value >= 0) current_operation = *value;
    menu::item_selected(view, item);
}

} // namespace VST::quendel
