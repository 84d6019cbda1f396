#include "editor/midi/midi_menus.h"

#include "editor/modulation/module_menus.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace VST::quendel {

bound_int_menu::bound_int_menu(void* owner) : menu_ex<int>(owner) {}

std::string bound_int_menu::get_text() { return short_label_of_value(*this, get_value()); }

void bound_int_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    check_only_value(*this, get_value());
}

void bound_int_menu::item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) {
    if (const int* value = data_of(item)) set_value(*value);
}

midi_speed_menu::midi_speed_menu(void* owner, bool is_extended) : bound_int_menu(owner), extended(is_extended) {
    // Slow to fast, so the codes do not ascend down the list.
    if (extended) add_item(nullptr, "1/ 4 x speed", "1 / 4 x", quarter_speed);
    add_item(nullptr, "1/ 2 x speed", "1 / 2 x", half_speed);
    add_item(nullptr, "1 x speed", "1 x", normal_speed);
    add_item(nullptr, "2 x speed", "2 x", double_speed);
    if (extended) add_item(nullptr, "4 x speed", "4 x", four_times_speed);
}

int32_t midi_edit_midi_speed_menu::get_value() { return region ? region->speed : -1; }

namespace {

// A zone's shared region takes the write under its edit lock, so a track copying it to play
// never sees half of it.
template <class Edit>
void midi_menus_edit_region(midi::midi_region* region, Edit&& edit) {
    if (auto* shared = dynamic_cast<midi::midi_region_ex*>(region))
        shared->edit_events(edit);
    else if (region)
        edit(*region);
}

} // namespace

void midi_edit_midi_speed_menu::set_value(int32_t speed) {
    midi_menus_edit_region(region, [speed](midi::midi_region& r) { r.speed = speed; });
}

int32_t step_seq_midi_speed_menu::get_value() { return module ? module->get_speed() : -1; }

void step_seq_midi_speed_menu::set_value(int32_t speed) {
    if (!module) return;
    module->set_speed(speed);
    module->set_changed(true);
}

int32_t arpeggiator_midi_speed_menu::get_value() { return module ? module->get_speed() : -1; }

void arpeggiator_midi_speed_menu::set_value(int32_t speed) {
    if (!module) return;
    module->set_speed(speed);
    module->set_changed(true);
}

preview_midi_speed_menu::preview_midi_speed_menu(void* owner, sampler_engine* the_engine)
    : midi_speed_menu(owner, false), engine(the_engine) {}

// The project is looked up under the engine's critical section: a load may install another
// one, and the old one goes once no lock covers it.
int32_t preview_midi_speed_menu::get_value() {
    if (!engine) return -1;
    return in_engine_section(*engine, [&] { return engine->get_project().get_midi_preview_speed(); });
}

void preview_midi_speed_menu::set_value(int32_t speed) {
    if (!engine) return;
    in_engine_section(*engine, [&] { engine->get_project().set_midi_preview_speed(speed); });
}

midi_mode_menu::midi_mode_menu(void* owner, midi::midi_region* bound) : bound_int_menu(owner), region(bound) {
    add_item(nullptr, "sequence", "seq.", midi::midi_region::play_once);
    add_item(nullptr, "loop", "loop", midi::midi_region::play_loop);
}

int32_t midi_mode_menu::get_value() { return region ? region->play_mode : -1; }

void midi_mode_menu::set_value(int32_t mode) {
    midi_menus_edit_region(region, [mode](midi::midi_region& r) { r.play_mode = mode; });
}

} // namespace VST::quendel
