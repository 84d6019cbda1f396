#include "editor/menus/play_direction_mode.h"

#include <cstdio>
#include <string>

#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

constexpr const char* play_direction_note_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int play_direction_split = 7;
constexpr int play_direction_repetition = 8;
constexpr int play_direction_inert = -10;

void play_direction_notes(platform::option_menu::pair_menu& m, node* parent, int command) {
    using platform::option_menu::separator;
    m.add_item(parent, " -- ", {command, -1});
    m.add_item(parent, "-", {play_direction_inert, 0}, separator);
    m.add_item(parent, "learn", {command, -2});
    m.add_item(parent, "-", {play_direction_inert, 0}, separator);
    for (int n = 0; n < 12; ++n) {
        node* name = m.add_submenu(parent, play_direction_note_names[n], {-2, 0});
        for (int k = -2; k <= 8; ++k) {
            const int key = 12 * (k + 2) + n;
            if (key > 127) break;
            char octave[8];
            std::snprintf(octave, sizeof octave, k < 0 ? "%d" : " %d", k);
            m.add_item(name, std::string(play_direction_note_names[n]) + octave, {command, key});
        }
    }
}

// Checks the first item whose pair passes the test, with its parents.
template <class Test>
void play_direction_check(platform::option_menu::pair_menu& m, Test test) {
    m.set_checked_path(platform::option_menu::find_item_if<std::pair<int, int>>(m, test), true);
}

} // namespace

std::string play_direction_note_text(int32_t key) {
    if (key < 0 || key > 127) return "--";
    return std::string(play_direction_note_names[key % 12]) + std::to_string(key / 12 - 2);
}

play_direction_mode::play_direction_mode(void* owner, sampler_engine& engine_ref) : platform::option_menu::pair_menu(owner), engine(engine_ref) {}

void play_direction_mode::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using platform::option_menu::separator;
    clear_children(items().first(), nullptr);
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    // One read each: the note handler may learn a key meanwhile.
    const int32_t split = layer->get_split_note();
    const int32_t repetition = layer->get_repetition_note();
    add_item(nullptr, "upwards & downwards", {1, 0});
    add_item(nullptr, "upwards", {3, 0});
    add_item(nullptr, "downwards", {2, 0});
    add_item(nullptr, "--------", {play_direction_inert, play_direction_inert}, separator);
    add_item(nullptr, "left & right hand", {4, 0});
    add_item(nullptr, "left hand", {5, 0});
    add_item(nullptr, "right hand", {6, 0});
    add_item(nullptr, "---", {play_direction_inert, play_direction_inert}, separator);
    node* split_menu = add_submenu(nullptr, "keyboard split note (" + play_direction_note_text(split) + ")", {-20, -20});
    play_direction_notes(*this, split_menu, play_direction_split);
    add_item(nullptr, "---", {play_direction_inert, play_direction_inert}, separator);
    node* repetition_menu =
        add_submenu(nullptr, "repetition note (" + play_direction_note_text(repetition) + ")", {-21, -21});
    play_direction_notes(*this, repetition_menu, play_direction_repetition);

    const int32_t direction = layer->get_selected_sections_play_direction();
    if (direction >= 1 && direction <= 3)
        play_direction_check(*this, [&](const std::pair<int, int>& v) { return v.first == direction; });
    const int32_t hand = layer->get_selected_sections_hand_mode();
    if (hand >= 4 && hand <= 6) play_direction_check(*this, [&](const std::pair<int, int>& v) { return v.first == hand; });
    const std::pair<int, int> split_item{play_direction_split, split};
    const std::pair<int, int> repetition_item{play_direction_repetition, repetition};
    play_direction_check(*this, [&](const std::pair<int, int>& v) { return v == split_item; });
    play_direction_check(*this, [&](const std::pair<int, int>& v) { return v == repetition_item; });
    set_checked(split_menu, false);
    set_checked(repetition_menu, false);
}

void play_direction_mode::item_selected(platform::option_menu::native_view* view, node* item) {
    const std::pair<int, int>* value = data_of(item);
    dsp::sampler::layer_audio* layer = value ? lookup_selected_layer(engine) : nullptr;
    if (layer) {
        const auto [command, argument] = *value;
        const bool note = argument >= -2 && argument <= 127;
        if (command >= 1 && command <= 3) {
            layer->set_selected_sections_play_direction(command);
        } else if (command >= 4 && command <= 6) {
            layer->set_selected_sections_hand_mode(command);
        } else if (command == play_direction_repetition && note) {
            layer->set_modified(true);
            layer->count_key_mapping_change();
            layer->set_repetition_note(argument);
        } else if (command == play_direction_split && note) {
            layer->set_modified(true);
            layer->count_split_change();
            layer->set_split_note(argument);
            layer->set_split_point(argument);
        }
    }
    menu::item_selected(view, item);
}

std::string play_direction_mode::get_text() {
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return {};
    std::string text;
    switch (layer->get_selected_sections_play_direction()) {
    case 3: text = "upwards / "; break;
    case 2: text = "downwards / "; break;
    case 1: text = "up & down / "; break;
    default: text = "multiple / "; break;
    }
    switch (layer->get_selected_sections_hand_mode()) {
    case 6: return text + "right hand";
    case 5: return text + "left hand";
    case 4: return text + "left & right";
    default: return text + "multiple";
    }
}

} // namespace VST::quendel
