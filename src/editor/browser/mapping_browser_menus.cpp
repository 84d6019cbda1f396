#include "editor/browser/mapping_browser_menus.h"

#include "editor/browser/audio_browser_info.h"
#include "engine/sampler_engine.h"

namespace quendel {

audio_browser_display_mode::audio_browser_display_mode(void* owner, audio_browser_info* info)
    : menu_ex<int>(owner), browser_info(info) {
    add_item(nullptr, "audio file(s) information", show_details_item);
}

void audio_browser_display_mode::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked(platform::option_menu::find_item_by_int(*this, show_details_item),
                browser_info && browser_info->show_details);
}

void audio_browser_display_mode::item_selected(platform::option_menu::native_view* view,
                                               platform::option_menu::node* item) {
    // The list shows the change at its next redraw.
    if (const int* value = data_of(item); value && *value == show_details_item && browser_info)
        browser_info->show_details = !browser_info->show_details;
    menu::item_selected(view, item);
}

layers_recent_searchs::layers_recent_searchs(void* owner, sampler_engine* the_engine)
    : menu_ex<std::string>(owner), engine(the_engine) {}

void layers_recent_searchs::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, "Recent Searches", std::string(), platform::option_menu::disabled);
    if (!engine) return;
    for (const std::string& text : engine->get_recent_search_texts()) add_item(nullptr, "  " + text, text);
}

void layers_recent_searchs::item_selected(platform::option_menu::native_view* view,
                                          platform::option_menu::node* item) {
    // The title carries an empty text and does nothing.
    if (const std::string* text = data_of(item); text && !text->empty() && engine) engine->set_search_text(*text);
    menu::item_selected(view, item);
}

} // namespace quendel
