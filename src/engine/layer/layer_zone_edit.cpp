// The mapping editor's zone operations: selection, the one-level undo and redo of zone edits,
// moving zones between sections, the zone switches, and removals. Selection bits and switches
// change under the shared zone lock (the render only reads them); undo and redo exchange whole
// lists under the exclusive one.
#include <algorithm>
#include <vector>

#include "engine/layer/layer_audio.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

// -1 when no zone is selected or the selected ones differ, else the common flag (0 or 1).
int32_t common_flag(const zone_vector& zones, uint32_t flag) noexcept {
    int32_t value = -1;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected()) continue;
        const int32_t v = z->has_flag(flag) ? 1 : 0;
        if (value == -1)
            value = v;
        else if (value != v)
            return -1;
    }
    return value;
}

} // namespace

// ---- undo ------------------------------------------------------------------------------------------

void layer_audio::clear_undo() {
    zone_vector dropped;
    {
        exclusive zones(zone_lock_);
        dropped.swap(undo_zones_);
        undo_available_ = 0;
        redo_available_ = 0;
    }
    retire_zones(dropped);
}

// The exchange stops the voices first, and the key lists are rebuilt before any block runs
// again: a note started from the old lists would play a zone that now waits in the undo
// buffer, which the next snapshot lets go of under that voice.
void layer_audio::exchange_undo_zones() {
    {
        exclusive hold(layer_lock_);
        reset_hard();
        {
            exclusive zones(zone_lock_);
            zones_.swap(undo_zones_);
        }
        zones_changed_ = 1;
        zone_change_count_.fetch_add(1, std::memory_order_relaxed);
        refresh_sections_locked();
    }
    rebuild_remember_list();
}

void layer_audio::undo_zones() {
    if (undo_available_ == 0) return;
    undo_available_ = 0;
    redo_available_ = 1;
    exchange_undo_zones();
}

void layer_audio::redo_zones() {
    if (redo_available_ == 0) return;
    undo_available_ = 1;
    redo_available_ = 0;
    exchange_undo_zones();
}

// ---- selection ---------------------------------------------------------------------------------------

void layer_audio::deselect_all_zones() {
    shared_hold zones(zone_lock_);
    zones_.deselect_all();
}

void layer_audio::select_zones_where(bool (*pick)(const zone&, int32_t), int32_t section_id) {
    deselect_all_zones();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (pick(*z, section_id)) z->set_flag(zone::flag_selected, true);
}

void layer_audio::select_section_zones(int32_t section_id) {
    if (sections_.find_by_id(section_id) == nullptr) return;
    select_zones_where([](const zone& z, int32_t id) { return z.get_section_id() == id; }, section_id);
}

void layer_audio::select_unassigned_zones() {
    select_zones_where([](const zone& z, int32_t) { return z.get_section_id() == 0 && !z.is_midi_file(); }, 0);
}

void layer_audio::select_midi_zones() {
    select_zones_where([](const zone& z, int32_t) { return z.is_midi_file(); }, 0);
}

void layer_audio::select_visible_zones() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (is_zone_visible(*z)) z->set_flag(zone::flag_selected, true);
}

void layer_audio::invert_zone_selection() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (is_zone_visible(*z)) z->set_flag(zone::flag_selected, !z->is_selected());
}

void layer_audio::deselect_visible_zones() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (is_zone_visible(*z)) z->set_flag(zone::flag_selected, false);
}

void layer_audio::deselect_invisible_zones() {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (!is_zone_visible(*z)) z->set_flag(zone::flag_selected, false);
}

// ---- zone switches and sections ------------------------------------------------------------------------

int32_t layer_audio::get_selected_zones_reverse() const {
    shared_hold zones(zone_lock_);
    if (zones_.empty()) return -2;
    return common_flag(zones_, zone::flag_reverse);
}

int32_t layer_audio::get_selected_zones_switch() const {
    shared_hold zones(zone_lock_);
    return common_flag(zones_, zone::flag_fixed_pitch);
}

void layer_audio::set_selected_zones_switch(bool on) {
    save_undo_zones();
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) z->set_flag(zone::flag_fixed_pitch, on);
}

void layer_audio::set_selected_zones_reverse(bool on) {
    save_undo_zones();
    for (const zone_ptr& z : get_selected_zone_list()) {
        {
            shared_hold zones(zone_lock_);
            z->set_flag(zone::flag_reverse, on);
        }
        rebuild_remember_items_for(*z);
    }
}

void layer_audio::move_selected_zones_to(int32_t section_id) {
    for (const zone_ptr& z : get_selected_zone_list()) {
        {
            shared_hold zones(zone_lock_);
            z->set_section(section_id);
        }
        rebuild_remember_items_for(*z);
    }
    deselect_invisible_zones();
    refresh_sections();
}

void layer_audio::assign_selected_zones_to_section(int32_t section_id) {
    save_undo_zones();
    move_selected_zones_to(section_id);
}

void layer_audio::replace_section_zones_with_selected(int32_t section_id) {
    save_undo_zones();
    remove_zones_where([](const zone& z, int32_t id) { return z.get_section_id() == id; }, section_id);
    move_selected_zones_to(section_id);
}

// ---- removals ---------------------------------------------------------------------------------------------

void layer_audio::remove_zone_locked(int32_t zone_id) {
    exclusive hold(layer_lock_);
    remove_zone(zone_id);
}

// One removal per zone, each under the layer lock, as the zone commands remove them.
void layer_audio::remove_zones_where(bool (*pick)(const zone&, int32_t), int32_t section_id) {
    std::vector<int32_t> ids;
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& z : zones_)
            if (pick(*z, section_id)) ids.push_back(z->get_id());
    }
    for (int32_t id : ids) remove_zone_locked(id);
}

void layer_audio::remove_all_zones() {
    save_undo_zones();
    remove_zones_where([](const zone&, int32_t) { return true; }, 0);
    refresh_sections();
}

void layer_audio::remove_all_audio_zones() {
    save_undo_zones();
    remove_zones_where([](const zone& z, int32_t) { return !z.is_midi_file(); }, 0);
    refresh_sections();
}

int32_t layer_audio::count_selected_zones() const {
    shared_hold zones(zone_lock_);
    int32_t n = 0;
    for (const zone_ptr& z : zones_) n += z->is_selected() ? 1 : 0;
    return n;
}

zone_ptr layer_audio::get_first_selected_zone() const {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) return z;
    return nullptr;
}

int32_t layer_audio::get_marked_key() const {
    if ((get_flags() & flag_hide_marked_key) != 0) return -1;
    zone_ptr only;
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& z : zones_) {
            if (!z->is_selected()) continue;
            if (only) return -1;
            only = z;
        }
    }
    const int32_t root = only ? only->get_root_key() : -1;
    return root >= 0 && root <= 127 ? root : -1;
}

zone_ptr layer_audio::get_first_audio_zone() const {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (!z->is_midi_file()) return z;
    return zone_ptr();
}

zone_vector layer_audio::get_selected_zone_list() const {
    zone_vector selected;
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_)
        if (z->is_selected()) selected.push_back(z);
    return selected;
}

} // namespace dsp::sampler
