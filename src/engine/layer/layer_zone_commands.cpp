// The zone menu's commands on the selected zones: root keys, play modes, mute and solo, loop
// ends, the area selection of the mapping view and the common values that tick the menus.
// A note start reads a zone's root key, play mode and loop together: the commands that write
// them hold the layer lock and the zone lock exclusively, as the zone map's drags do, so no
// block starts a voice over a zone half-changed. Flags are single atomic words and change under
// the shared zone lock.
#include <algorithm>

#include "engine/layer/layer_audio.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

// -2 when no zone counts; the common bit (0 or 1); -1 when they differ.
int32_t common_bit(const zone_vector& zones, uint32_t flag, bool skip_midi_files) noexcept {
    int32_t value = -2;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected() || (skip_midi_files && z->is_midi_file())) continue;
        const int32_t v = z->has_flag(flag) ? 1 : 0;
        if (value == -2)
            value = v;
        else if (value != v)
            return -1;
    }
    return value;
}

} // namespace

template <class Change>
void layer_audio::change_zone_list(Change&& change) {
    exclusive layer(layer_lock_);
    {
        exclusive zones(zone_lock_);
        change(zones_);
    }
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
}

template <class Change>
void layer_audio::for_selected_zones(Change&& change) {
    change_zone_list([&](zone_vector& zones) {
        for (const zone_ptr& z : zones)
            if (z->is_selected()) change(*z);
    });
}

void layer_audio::root_key_up() {
    for_selected_zones([](zone& z) { z.set_root_key(z.get_key_high()); });
}

void layer_audio::root_key_down() {
    for_selected_zones([](zone& z) { z.set_root_key(z.get_key_low()); });
}

void layer_audio::root_key_center() {
    for_selected_zones([](zone& z) { z.set_root_key(z.get_key_low() + (z.get_key_high() - z.get_key_low()) / 2); });
}

void layer_audio::apply_to_selected_zones(void (*operation)(zone&)) {
    if (operation) for_selected_zones(operation);
}

void layer_audio::invert_selected_zones_velocity() {
    change_zone_list([](zone_vector& zones) { zones.invert_selected_velocity_ranges(); });
}

void layer_audio::toggle_zone_selection_in_area(int32_t key_low, int32_t key_high, int32_t velocity_low,
                                                int32_t velocity_high) {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_) {
        if (!is_zone_visible(*z)) continue;
        const bool overlaps = z->get_key_high() >= key_low && z->get_key_low() <= key_high &&
                              z->get_velocity_high() >= velocity_low && z->get_velocity_low() <= velocity_high;
        if (overlaps) z->set_flag(zone::flag_selected, !z->is_selected());
    }
}

int32_t layer_audio::count_visible_zones() const {
    shared_hold zones(zone_lock_);
    return int32_t(std::count_if(zones_.begin(), zones_.end(), [&](const zone_ptr& z) { return is_zone_visible(*z); }));
}

// MIDI-file zones have no play mode of their own.
int32_t layer_audio::get_selected_zones_play_mode() const {
    shared_hold zones(zone_lock_);
    int32_t mode = 0;
    for (const zone_ptr& z : zones_) {
        if (!z->is_selected() || z->is_midi_file()) continue;
        if (mode == 0)
            mode = z->get_play_mode();
        else if (z->get_play_mode() != mode)
            return -1;
    }
    return mode;
}

// The key lists mark the sections with release zones: rebuilt in the same hold.
void layer_audio::set_selected_zones_play_mode(int32_t mode) {
    save_undo_zones();
    edit_zones([&] {
        for (const zone_ptr& z : zones_)
            if (z->is_selected()) z->set_play_mode(mode);
    });
}

void layer_audio::increment_selected_zones_loop_end() {
    for_selected_zones([](zone& z) { z.extend_loop_end(); });
}

void layer_audio::mute_selected_zones() {
    save_undo_zones();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) z->set_flag(zone::flag_mute, true);
}

void layer_audio::unmute_selected_zones() {
    save_undo_zones();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) z->set_flag(zone::flag_mute, false);
}

int32_t layer_audio::get_selected_zones_mute() const {
    shared_hold zones(zone_lock_);
    return common_bit(zones_, zone::flag_mute, false);
}

void layer_audio::set_selected_zones_solo(bool on) {
    save_undo_zones();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) z->set_flag(zone::flag_solo, on);
    solo_recompute_.store(1);
}

int32_t layer_audio::get_selected_zones_solo() const {
    shared_hold zones(zone_lock_);
    return common_bit(zones_, zone::flag_solo, true);
}

void layer_audio::refresh_solo_state() {
    exclusive hold(layer_lock_);
    if (solo_recompute_.exchange(0) == 0) return;
    update_solo_state();
}

} // namespace dsp::sampler
