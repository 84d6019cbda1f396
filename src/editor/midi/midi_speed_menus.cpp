#include "editor/midi/midi_speed_menus.h"

#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

midi_speed_menu::midi_speed_menu(void* owner, bool is_extended) : menu_ex<int>(owner), extended(is_extended) {
    // Slow to fast, so the codes do not ascend down the list.
    if (extended) add_item(nullptr, "1/ 4 x speed", "1 / 4 x", quarter_speed);
    add_item(nullptr, "1/ 2 x speed", "1 / 2 x", half_speed);
    add_item(nullptr, "1 x speed", "1 x", normal_speed);
    add_item(nullptr, "2 x speed", "2 x", double_speed);
    if (extended) add_item(nullptr, "4 x speed", "4 x", four_times_speed);
}

preview_midi_speed_menu::preview_midi_speed_menu(void* owner, sampler_engine* the_engine)
    : midi_speed_menu(owner, true), engine(the_engine) {}

// The project is looked up under the engine's critical section: a load may install another
// one, and the old one goes once no lock covers it.
int32_t preview_midi_speed_menu::get_speed() {
    if (!engine) return -1;
    return in_engine_section(*engine, [&] { return engine->get_project().get_midi_preview_speed(); });
}

void preview_midi_speed_menu::set_speed(int32_t speed) {
    if (!engine) return;
    in_engine_section(*engine, [&] { engine->get_project().set_midi_preview_speed(speed); });
}

} // namespace VST::quendel
