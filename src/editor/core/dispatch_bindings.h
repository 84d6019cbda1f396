#pragma once
// What the dispatcher's rows ask of views and menus whose own areas build them later: the layer
// list view and the layer options menu with its search. Each implements its interface when it
// comes; until then the row finds none and the step does nothing. GUI thread only.
#include <string>

namespace VST::quendel {

// The layer list view (-304): its scroll range follows its number of layers.
class layer_list_binding {
public:
    virtual void update_scroll_range() = 0;

protected:
    ~layer_list_binding() = default;
};

// The layer list view's layer options menu: the search text its items are filtered by.
class layer_search_binding {
public:
    virtual void set_search_text(const std::string& text) = 0;
    virtual void rebuild() = 0;

protected:
    ~layer_search_binding() = default;
};

} // namespace VST::quendel
