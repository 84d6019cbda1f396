#pragma once
// The small menus built with the mapping page's browser: the recent layer searches, which the
// engine keeps. Until the content browser fills in their items and choices, they behave as
// the menu they are built on. GUI thread only.
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace quendel {

// Each item carries the search text it stands for.
class layers_recent_searchs : public platform::option_menu::menu_ex<std::string> {
public:
    layers_recent_searchs(void* owner, sampler_engine* engine);

    sampler_engine* engine;  // keeps the layer search and its recent texts
};

} // namespace quendel
