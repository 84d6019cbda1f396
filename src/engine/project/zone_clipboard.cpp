#include "engine/project/zone_clipboard.h"

#include <algorithm>
#include <vector>

#include "base/platform/dialogs.h"
#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"

namespace dsp::sampler {

namespace {

// MIDI-file zones keep the section they were loaded with.
void assign_section(zone& z, int32_t section_id) {
    if (!z.is_midi_file()) z.set_section(section_id);
}

// Copies of the layer's selected zones, as the layer holds them now.
zone_vector selected_copies(const layer_audio& layer) { return copy_selected_zones(layer.get_zones()); }

// The copies become the layer's selection, each added under a new id.
void add_as_selection(layer_audio& layer, const zone_vector& copies) {
    layer.deselect_all_zones();
    {
        ranked_hold<ranked_ticket_lock> hold(layer.get_layer_lock());
        for (const zone_ptr& z : copies) layer.add_zone_copy(*z);
    }
    layer.refresh_sections();
}

} // namespace

void zone_clipboard::take_key_range() {
    lowest_key_ = 128;
    highest_key_ = -1;
    for (const zone_ptr& z : zones_) {
        lowest_key_ = std::min(lowest_key_, z->get_key_low());
        highest_key_ = std::max(highest_key_, z->get_key_high());
    }
    paste_key_ = lowest_key_;
}

// The zone objects themselves move: a zone cut from a layer outlives it in the clipboard.
void zone_clipboard::cut(layer_audio& layer) {
    layer.save_undo_zones();
    zone_vector taken;
    for (const zone_ptr& z : layer.get_zones())
        if (z->is_selected()) taken.push_back(z);
    zones_.swap(taken);
    take_key_range();
    layer.remove_selected_zones();
    layer.refresh_sections();
}

void zone_clipboard::copy(layer_audio& layer) {
    zone_vector copies = selected_copies(layer);
    zones_.swap(copies);
    take_key_range();
}

void zone_clipboard::paste(layer_audio& layer, int32_t target_key, const void* parent_window) {
    if (zones_.empty()) return;
    layer.save_undo_zones();
    layer.deselect_all_zones();
    const int32_t shift = target_key - lowest_key_;
    if (highest_key_ + shift >= 128 &&
        !platform::message_box_ok_cancel(
            "Some zones cannot be pasted because they would be out of the key range! do you still want to continue?",
            platform::alert_title, parent_window))
        return;
    bool unassigned = false;
    {
        ranked_hold<ranked_ticket_lock> hold(layer.get_layer_lock());
        for (const zone_ptr& from : zones_) {
            if (from->get_key_low() + shift > 127) continue;
            zone made(*from);
            // Both bounds move by the shift (a low bound held to the old high one would leave
            // an upward paste stretched over the old keys).
            const int32_t low = std::clamp(from->get_key_low() + shift, 0, 127);
            const int32_t high = std::max(std::clamp(from->get_key_high() + shift, 0, 127), low);
            // Widen first so that neither setter clips the other bound.
            made.set_key_high(127);
            made.set_key_low(low);
            made.set_key_high(high);
            made.set_root_key(std::clamp(from->get_root_key() + shift, -1, 127));
            made.set_flag(zone::flag_selected, true);
            if (keygroup* s = layer.find_section(made.get_section_id()); s != nullptr && made.get_section_id() != 0) {
                s->set_flag(keygroup::flag_shown, true);
            } else {
                unassigned = true;
                assign_section(made, 0);
            }
            layer.add_zone_copy(made);
        }
    }
    if (unassigned) layer.set_flags(layer_audio::flag_show_unsectioned);
    layer.clear_dangling_zone_sections();
    layer.refresh_sections();
}

void zone_clipboard::duplicate_zones(layer_audio& layer) {
    layer.save_undo_zones();
    add_as_selection(layer, selected_copies(layer));
}

void zone_clipboard::copy_to_section(layer_audio& layer, int32_t section_id) {
    layer.save_undo_zones();
    if (layer.find_section(section_id) == nullptr) return;
    const zone_vector copies = selected_copies(layer);
    for (const zone_ptr& z : copies) {
        assign_section(*z, section_id);
        z->set_name("copy of " + z->get_name());
    }
    add_as_selection(layer, copies);
}

void zone_clipboard::move_to_section(layer_audio& layer, int32_t section_id) {
    layer.save_undo_zones();
    for (const zone_ptr& z : layer.get_zones()) {
        if (!z->is_selected()) continue;
        {
            shared_hold zones(layer.get_zone_lock());
            assign_section(*z, section_id);
        }
        layer.rebuild_zone_lookup_for(*z);
    }
    layer.deselect_visible_zones();
    layer.refresh_sections();
}

void zone_clipboard::delete_section(::project* owner, layer_audio& layer, int32_t section_id, const void* parent_window) {
    const zone_vector zones = layer.get_zones();
    if (section_id == keygroup::layer_section_id || layer.find_section(section_id) == nullptr) return;
    if (!platform::message_box_yes_no("Are you sure to delete the selected Section?", platform::alert_title, parent_window))
        return;
    if (owner != nullptr) {
        const int32_t set_index = layer.get_layer_set() != nullptr ? layer.get_layer_set()->get_index() : 0;
        owner->get_mixer().remove_layer_channel(set_index, layer.get_id(), section_id);
    }
    layer.remove_keygroup(section_id);
    for (const zone_ptr& z : zones) {
        if (z->get_section_id() != section_id) continue;
        {
            shared_hold hold(layer.get_zone_lock());
            assign_section(*z, 0);
        }
        layer.rebuild_zone_lookup_for(*z);
    }
}

int32_t zone_clipboard::clone_section(layer_audio& layer, int32_t section_id) {
    layer.clear_undo();
    keygroup* s = layer.find_section(section_id);
    if (s == nullptr) return 0;
    auto made = std::make_unique<keygroup>(*s);
    made->set_name(layer.make_unique_name(s->get_name()));
    const int32_t id = layer.add_keygroup(std::move(made));
    zone_vector copies;
    for (const zone_ptr& z : layer.get_zones()) {
        if (z->get_section_id() != section_id) continue;
        zone_ptr copy(new zone(*z));
        assign_section(*copy, id);
        copies.push_back(copy);
    }
    {
        ranked_hold<ranked_ticket_lock> hold(layer.get_layer_lock());
        for (const zone_ptr& z : copies) layer.add_zone_copy(*z);
    }
    layer.refresh_sections();
    return id;
}

zone_selection_bounds zone_clipboard::get_selected_bounds(const layer_audio& layer) {
    zone_selection_bounds b;
    for (const zone_ptr& z : layer.get_zones()) {
        if (!z->is_selected()) continue;
        b.key_low = std::min(b.key_low, z->get_key_low());
        b.velocity_high = std::max(b.velocity_high, z->get_velocity_high());
        b.key_high = std::max(b.key_high, z->get_key_high());
        b.velocity_low = std::min(b.velocity_low, z->get_velocity_low());
    }
    return b;
}

void zone_clipboard::set_drag_zones(const layer_audio& layer) {
    zone_vector copies = copy_all_zones(layer.get_zones());
    for (const zone_ptr& z : copies) {
        z->sample().reset_play_count();
        z->sample().release_audio();
    }
    drag_zones_.swap(copies);
}

zone* zone_clipboard::find_drag_zone(int32_t zone_id) const noexcept {
    for (const zone_ptr& z : drag_zones_)
        if (z->get_id() == zone_id) return z.get();
    return nullptr;
}

zone* zone_clipboard::find_drag_zone(int32_t zone_id, std::size_t& next) const noexcept {
    const std::size_t count = drag_zones_.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t at = (next + n) % count;
        if (drag_zones_[at]->get_id() == zone_id) {
            next = at + 1;
            return drag_zones_[at].get();
        }
    }
    return nullptr;
}

std::string make_unique_alternate_name(const layer_audio& layer, const std::string& prefix) {
    return layer.make_unique_alternate_name(prefix);
}

} // namespace dsp::sampler
