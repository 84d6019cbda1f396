#pragma once
// The alternate tuning direction of the selected layer: which of the tuning's two scales
// fills which pitch table. A choice always recomputes the tables and marks the tuning edited,
// the checked item included. GUI thread only.
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class alternate_tune_mode : public platform::option_menu::menu_ex<int> {
public:
    alternate_tune_mode(void* owner, sampler_engine& engine);

    // Without a single selected layer the check marks stay as they are.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // "upwards" or "downwards"; empty without a single layer or for another direction.
    std::string get_text() override;

    sampler_engine& engine;
};

} // namespace VST::quendel
