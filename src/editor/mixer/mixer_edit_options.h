#pragma once
// The mixer views' options menu: removes the custom channels, the buses, or both, that nothing
// uses, after a question. The question is asked with no lock held; the removal runs under the
// engine's locks in one section. Whatever the answer, the listener is told to rebuild the
// strips (0x10049). GUI thread only.
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::Controls {
class CVSTControlListener;
}

namespace VST::quendel {

class mixer_edit_options : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int remove_custom = 1;
    static constexpr int remove_buses = 2;
    static constexpr int remove_buses_and_custom = 3;
    static constexpr int32_t message_mixer_changed = 0x10029;
    static constexpr int32_t message_rebuild_strips = 0x10049;

    mixer_edit_options(void* owner, sampler_engine& engine, VST::Controls::CVSTControlListener* listener);

    // The three items, made anew at every opening.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The question of an item value; empty for any other value.
    static std::string question_of(int value);

    sampler_engine& engine;
    VST::Controls::CVSTControlListener* const listener;

private:
    void remove(platform::option_menu::native_view* view, int value);
};

} // namespace VST::quendel
