#pragma once
// Which of the eight pages of custom controls the quick-edit panel shows for the selected
// layer; the page lives in the layer. GUI thread only.
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class quick_edit_custom_controls_page_mode : public platform::option_menu::menu_ex<int> {
public:
    quick_edit_custom_controls_page_mode(void* owner, sampler_engine& engine);

    // Without a single selected layer the check marks stay as they are.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // "page 1" to "page 8"; empty without a single layer or for a page outside 0 to 7.
    std::string get_text() override;

    sampler_engine& engine;
};

} // namespace VST::quendel
