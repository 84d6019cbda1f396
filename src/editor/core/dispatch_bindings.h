#pragma once
// What the dispatcher's rows ask of views and menus whose own areas build them later: the layer
// list view (its interface in event_views.h, shared with the event handler) and the layer
// options menu with its search. Each implements its interface when it
// comes; until then the row finds none and the step does nothing. GUI thread only.
#include <string>

#include "editor/core/event_views.h"

namespace VST::quendel {

// The layer list view's layer options menu: the search text its items are filtered by.
class layer_search_binding {
public:
    virtual void set_search_text(const std::string& text) = 0;
    virtual void rebuild() = 0;

protected:
    ~layer_search_binding() = default;
};

} // namespace VST::quendel
