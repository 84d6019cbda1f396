#pragma once
// The play direction and hand of the selected sections, and the layer's keyboard split note
// and repetition note (by name and octave, none, or learned from the next note). The tree is
// built anew at every opening from the layer's notes. GUI thread only; the notes are atomics
// of the layer, which the note handler also writes.
#include <cstdint>
#include <string>

#include "editor/menus/typed_menus.h"

class sampler_engine;

namespace VST::quendel {

// "C3" for key 60, "C-2" for 0, "G8" for 127; "--" for none, learn or a key past 127.
std::string play_direction_note_text(int32_t key);

class play_direction_mode : public platform::option_menu::pair_menu {
public:
    play_direction_mode(void* owner, sampler_engine& engine);

    // Without a single selected layer the menu is empty.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // "up & down / left & right" and the like; empty without a single layer.
    std::string get_text() override;

    sampler_engine& engine;
};

} // namespace VST::quendel
