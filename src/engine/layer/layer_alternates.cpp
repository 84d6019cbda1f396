// The editor's operations on the selected alternate and the selected legato entry, the legato
// bypass and lookups, and the two keyswitch steps of note-on.
#include <algorithm>

#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_holders.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

// The section id in slot 1..6 of the legato editor's menus; null for another slot.
int32_t* legato_slot(legato& l, int32_t slot) noexcept {
    switch (slot) {
    case 1: return &l.up_id;
    case 2: return &l.down_id;
    case 3: return &l.second_up_id;
    case 4: return &l.second_down_id;
    case layer_audio::legato_main_slot: return &l.attached_id;
    case 6: return &l.extra_id;
    default: return nullptr;
    }
}

} // namespace

// ---- alternates -----------------------------------------------------------------------------------

void layer_audio::set_selected_alternate_switch(float value) {
    modified_ = 1;
    if (alternate* a = find_alternate(selected_alternate_)) a->set_flag(alternate::flag_bypass, value == 1.0f);
}

float layer_audio::get_selected_alternate_switch() const noexcept {
    const alternate* a = find_alternate(selected_alternate_);
    if (a == nullptr) return -1.0f;
    return a->has_flag(alternate::flag_bypass) ? 1.0f : 0.0f;
}

// ---- legato entries --------------------------------------------------------------------------------

void layer_audio::set_legato_bypass(bool on) {
    modified_ = 1;
    on ? set_flags(flag_legato_bypassed) : clear_flags(flag_legato_bypassed);
    rebuild_remember_list();
}

void layer_audio::set_selected_legato_time_1(float normalized) {
    modified_ = 1;
    if (legato* l = legatos_.find(selected_legato_)) l->start_offset.set_normalized(normalized);
    rebuild_remember_list();
}

void layer_audio::set_selected_legato_time_2(float normalized) {
    modified_ = 1;
    if (legato* l = legatos_.find(selected_legato_)) l->random_start_range.set_normalized(normalized);
    rebuild_remember_list();
}

void layer_audio::set_selected_legato_switch(float value) {
    modified_ = 1;
    if (legato* l = legatos_.find(selected_legato_))
        l->flags = value == 1.0f ? l->flags | legato::flag_bypass : l->flags & ~legato::flag_bypass;
    rebuild_remember_list();
}

// The first two slots only steer note-on; the others also move start positions that the
// remember list pins.
void layer_audio::set_selected_legato_slot(int32_t slot, int32_t section_id) {
    if (slot < 1 || slot > 6) return;
    modified_ = 1;
    legato* l = legatos_.find(selected_legato_);
    if (slot <= 2) {
        if (l != nullptr) *legato_slot(*l, slot) = section_id;
    } else {
        if (l == nullptr) return;
        *legato_slot(*l, slot) = section_id;
        rebuild_remember_list();
    }
    exclusive hold(layer_lock_);
    rebuild_structure();
}

int32_t layer_audio::get_legato_slot(const legato& l, int32_t slot) noexcept {
    const int32_t* id = legato_slot(const_cast<legato&>(l), slot);
    return id != nullptr ? *id : 0;
}

bool layer_audio::is_main_slot_of_legato(int32_t section_id) const noexcept {
    return std::any_of(legatos_.begin(), legatos_.end(), [&](const auto& l) { return l->attached_id == section_id; });
}

legato* layer_audio::legato_for_section(int32_t section_id) const noexcept {
    if (is_legato_bypassed()) return nullptr;
    if (section_id != 0)
        for (const auto& l : legatos_)
            if (l->attached_id == section_id) return l.get();
    for (const auto& l : legatos_)
        if (l->attached_id == -1) return l.get();
    return nullptr;
}

// ---- keyswitches -------------------------------------------------------------------------------------

void layer_audio::rebuild_keyswitches() {
    keyswitches_.rebuild(sections_.begin(), sections_.end());
    const keygroup* d = sections_.find_by_id(keygroup::layer_section_id);
    const bool answers = d != nullptr && d->has_flag(keygroup::flag_keyswitch_on) && d->keyswitch_key >= 0 &&
                         d->keyswitch_key < 128;
    layer_keyswitch_key_.store(answers ? d->keyswitch_key : -1, std::memory_order_relaxed);
}

bool layer_audio::is_switched_off_by_keyswitch() const noexcept {
    return default_section_ != nullptr && default_section_->has_flag(keygroup::flag_keyswitch_muted);
}

void layer_audio::layer_keyswitch(int32_t key) {
    if (key < 0 || key > 127) return; // note keys only
    if (default_section_ != nullptr && keyswitches_.learn_section(*default_section_, key))
        layer_keyswitch_key_.store(key, std::memory_order_relaxed);
    if (!keyswitches_.has_layer_keyswitch()) return;
    const bool other = layer_set_ != nullptr ? answers_layer_keyswitch(*layer_set_, key) : get_layer_keyswitch_key() == key;
    const int32_t own = default_section_ != nullptr ? default_section_->keyswitch_key : keygroup::keyswitch_none;
    if (own == key) {
        modified_ = 1;
        default_section_->set_flag(keygroup::flag_keyswitch_muted, false);
        keyswitch_changed_.store(1, std::memory_order_relaxed);
    } else if (other && default_section_ != nullptr) {
        // Switched off until its own key comes.
        modified_ = 1;
        default_section_->set_flag(keygroup::flag_keyswitch_muted, true);
    }
}

bool layer_audio::section_keyswitch(int32_t key) {
    if (keyswitches_.has_layer_keyswitch() && is_switched_off_by_keyswitch()) return false;
    if (!keyswitches_.press(sections_.begin(), sections_.end(), key)) return false;
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
    keyswitch_changed_.store(1, std::memory_order_relaxed);
    return true;
}

} // namespace dsp::sampler
