#pragma once
// The small menus built with the mapping page's browser: the switch of its "Info" column and
// the recent layer searches, which the engine keeps. GUI thread only.
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace quendel {

class audio_browser_info;

// One item, "audio file(s) information", checked while the information shows its details;
// choosing it inverts them.
class audio_browser_display_mode : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int show_details_item = 1;

    audio_browser_display_mode(void* owner, audio_browser_info* browser_info);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    audio_browser_info* browser_info;  // the mapping page's; not owned
};

// A disabled "Recent Searches" title, then the engine's recent layer searches, most recent
// first, each carrying its text; choosing one searches it again.
class layers_recent_searchs : public platform::option_menu::menu_ex<std::string> {
public:
    layers_recent_searchs(void* owner, sampler_engine* engine);

    // Built anew from a copy of the engine's list.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    sampler_engine* engine;  // keeps the layer search and its recent texts
};

} // namespace quendel
