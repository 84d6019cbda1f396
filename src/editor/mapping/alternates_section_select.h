#pragma once
// The section menu of an alternate step list: which section the list's edited step of the
// selected alternate plays ("unused" for none). It offers the ordinary sections in list order,
// in blocks of thirty when there are more, and disables those a legato entry uses and those
// another alternate holds in its steps. GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/core/view_bindings.h"

namespace dsp::sampler {
class alternate;
class layer_audio;
}

namespace VST::quendel {

class alternates_section_select : public platform::option_menu::menu_ex<std::pair<int, int>>,
                                  public layer_menu_binding {
public:
    using node = platform::option_menu::node;

    // Sections per block of submenus.
    static constexpr int32_t block_size = 30;

    // table: 0 the main list, 1 the counter list.
    alternates_section_select(void* naming_view, VST::Controls::CVSTControlListener* to, void* owner, int32_t table);

    // Stores the layer and rebuilds the items at once.
    void set_layer(dsp::sampler::layer_audio* shown) override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    // What item_selected does for a chosen section (0 for "unused"): false when the layer has no
    // selected alternate or its edited step lies outside the list.
    bool assign(int32_t section_id);

    VST::Controls::CVSTControlListener* listener;
    void* naming_view;  // as given; not used
    int32_t table_index;
    dsp::sampler::layer_audio* layer = nullptr;

private:
    void rebuild();
};

// The selected alternate of the layer; null without one.
dsp::sampler::alternate* selected_alternate_of(dsp::sampler::layer_audio* layer);
// The alternate's edited step of the list (0 main, 1 counter); -1 when it lies outside the list.
int32_t edited_step_of(const dsp::sampler::alternate& a, int32_t table);

} // namespace VST::quendel
