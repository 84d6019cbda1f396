#include "voice/active_voices.h"

#include <algorithm>

#include "base/containers/fifo_stack.h"
#include "voice/legato.h"
#include "voice/sample_release_target.h"

namespace dsp::sampler {

active_voices_ex::~active_voices_ex() { remove_all(); }

voice& active_voices_ex::add(std::unique_ptr<voice> v) {
    voice& added = *voices_.push_front(std::move(v));
    voice*& newest = key_newest_[added.limit_key_];
    added.key_older_ = newest;
    if (newest != nullptr) newest->key_newer_ = &added;
    newest = &added;
    ++unrendered_;
    return added;
}

// ---- removal ---------------------------------------------------------------------------------

active_voices_ex::list_type::iterator active_voices_ex::remove(list_type::iterator position) noexcept {
    // The sample is held here across the voice's deletion, so the hand-off finds it alive.
    audio::counted_hold<audio::audio_sample_source> sample = position->get_reader().source;
    voice& gone = *position;
    (gone.key_newer_ != nullptr ? gone.key_newer_->key_older_ : key_newest_[gone.limit_key_]) = gone.key_older_;
    if (gone.key_older_ != nullptr) gone.key_older_->key_newer_ = gone.key_newer_;
    list_type::iterator after = voices_.erase(position);
    if (sample && release_queue_ != nullptr) {
        try {
            release_queue_->push(sample.get());
        } catch (const Container::error::fifo_stack_overflow&) {
            // Nothing is lost: the sample's data are cleared by its owner's own rules instead.
            lost_hand_offs_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return after;
}

void active_voices_ex::remove_finished() noexcept {
    unrendered_ = 0;
    for (auto it = voices_.begin(); it != voices_.end();)
        it = it->is_alive() ? std::next(it) : remove(it);
}

// A full queue must not stop the removal halfway: every voice goes, whatever the hand-off.
void active_voices_ex::remove_all() noexcept {
    unrendered_ = 0;
    while (!voices_.empty()) remove(voices_.begin());
}

void active_voices_ex::drop_ended_before_render() noexcept {
    std::size_t left = unrendered_;
    for (auto it = voices_.begin(); left != 0 && it != voices_.end(); --left) {
        ++scanned_;
        if (it->is_alive()) {
            ++it;
            continue;
        }
        it = remove(it);
        --unrendered_;
    }
}

// ---- limits ----------------------------------------------------------------------------------

template <class Fade>
void active_voices_ex::push_out(voice& v, int64_t event_offset, Fade fade) {
    // A voice that starts later (a start delay, a release sample waiting) or at the pushing
    // note's own frame would play nothing but the fade.
    if (v.sounds_before(event_offset)) fade(v);
    else v.end_unheard();
}

void active_voices_ex::limit_voices(int64_t event_offset, int32_t count, uint64_t fade_frames) {
    if (count > unlimited_count) return;
    int32_t i = 0;
    for (voice& v : voices_) {
        ++scanned_;
        if (!v.is_alive()) continue;
        if (i < count) ++i;
        else push_out(v, event_offset, [&](voice& u) { u.fade_out_for_voice_limit(event_offset, fade_frames); });
    }
}

template <class Filter, class Fade>
void active_voices_ex::limit_events(int64_t event_offset, int32_t count, event_key by, Filter passes, Fade fade) {
    if (count > unlimited_count) return;
    int32_t i = 0;
    bool seen = false;
    int32_t last_event = 0;
    uint8_t last_key = 0;
    for (voice& v : voices_) {
        ++scanned_;
        if (!v.is_alive() || !passes(v)) continue;
        const bool same = seen && v.get_note_event_number() == last_event &&
                          (by == event_key::event || v.get_limit_key() == last_key);
        if (i > count) {
            push_out(v, event_offset, fade);
        } else if (!seen) {
            seen = true;
            i = 1;
        } else if (!same) {
            if (++i > count) push_out(v, event_offset, fade);
        }
        last_event = v.get_note_event_number();
        last_key = v.get_limit_key();
    }
}

void active_voices_ex::limit_key_voices(int64_t event_offset, uint8_t key, int32_t count, uint64_t fade_frames,
                                        int32_t scope) {
    limit_events(
        event_offset, count, event_key::event,
        [key, scope](const voice& v) { return v.get_limit_key() == key && in_scope(v, scope); },
        [=](voice& v) { v.fade_out_for_key_limit(event_offset, fade_frames); });
}

void active_voices_ex::limit_section_voices(int64_t event_offset, int32_t group_number, int32_t count,
                                            uint64_t fade_frames) {
    limit_events(
        event_offset, count, event_key::event_and_key,
        [group_number](const voice& v) { return v.get_group_number() == group_number; },
        [=](voice& v) { v.fade_out_for_group_limit(event_offset, fade_frames); });
}

void active_voices_ex::limit_section_key_voices(int64_t event_offset, uint8_t key, int32_t group_number, int32_t count,
                                                uint64_t fade_frames, int32_t scope) {
    limit_events(
        event_offset, count, event_key::event,
        [key, group_number, scope](const voice& v) {
            return v.get_limit_key() == key && v.get_group_number() == group_number && in_scope(v, scope);
        },
        [=](voice& v) { v.fade_out_for_key_group_limit(event_offset, fade_frames); });
}

void active_voices_ex::fade_out_for_legato(int64_t event_offset, const legato& definition, uint8_t key,
                                           int32_t group_number, int32_t scope) {
    for (voice& v : voices_)
        if (v.get_limit_key() == key && v.get_group_number() == group_number && in_scope(v, scope))
            v.fade_out_for_legato(event_offset, definition.fade_time.get_frames(), definition.fade_level.get());
}

void active_voices_ex::fade_out_for_legato(int64_t event_offset, const legato& definition, uint8_t key,
                                           const int32_t* group_numbers, std::size_t count, int32_t scope) {
    for (voice& v : voices_)
        if (v.get_limit_key() == key && in_scope(v, scope) &&
            std::find(group_numbers, group_numbers + count, v.get_group_number()) != group_numbers + count)
            v.fade_out_for_legato(event_offset, definition.fade_time.get_frames(), definition.fade_level.get());
}

// ---- note broadcasts -------------------------------------------------------------------------

void active_voices_ex::next_note_on(int8_t key, int32_t velocity, int64_t frame_offset, int32_t scope) {
    for (voice& v : voices_) {
        ++scanned_;
        if (in_scope(v, scope)) v.next_note_on(key, velocity, frame_offset);
    }
}

// The key's own voices, in the list's order: a pedal's release of hundreds of notes no longer
// walks every voice for each of them.
void active_voices_ex::note_off_key(uint8_t key, int32_t velocity, int64_t frame_offset, int32_t scope) {
    for (voice* v = key_newest_[key]; v != nullptr; v = v->key_older_) {
        ++scanned_;
        if (!v->is_fading(voice::fade_legato) && in_scope(*v, scope)) v->note_off(velocity, frame_offset);
    }
}

void active_voices_ex::all_notes_off(int32_t scope, int32_t frame_offset) {
    for (voice& v : voices_)
        if (!v.is_released() && in_scope(v, scope)) v.note_off(127, frame_offset);
}

// ---- queries ---------------------------------------------------------------------------------

bool active_voices_ex::sounds_before(int64_t frame) const noexcept {
    for (const voice& v : voices_)
        if (v.sounds_before(frame)) return true;
    return false;
}

int32_t active_voices_ex::count_active() const noexcept {
    int32_t n = 0;
    for (const voice& v : voices_) n += v.is_alive() ? 1 : 0;
    return n;
}

bool active_voices_ex::is_zone_playing(int32_t zone_id) const noexcept {
    for (const voice& v : voices_)
        if (v.get_zone_id() == zone_id) return true;
    return false;
}

// A sequence lock: odd while the rendering thread writes; a reader that saw it change reads again.
// Ordered by the accesses themselves, not by fences, which the thread sanitizer cannot follow.
void active_voices_ex::publish_snapshot() noexcept {
    const uint32_t sequence = snapshot_sequence_.load(std::memory_order_relaxed);
    // The exchange's acquire half keeps the writes below after the odd number.
    snapshot_sequence_.exchange(sequence + 1, std::memory_order_acq_rel);
    // The zones found so far are looked up in a copy of our own, the newest first (voices of
    // one zone tend to follow each other), and each stored once.
    int32_t found[snapshot_zones];
    uint32_t zones = 0;
    int32_t alive = 0;
    int32_t last = 0;
    bool any = false;
    for (const voice& v : voices_) {
        alive += v.is_alive() ? 1 : 0;
        const int32_t id = v.get_zone_id();
        if (any && id == last) continue;
        any = true;
        last = id;
        bool known = false;
        for (uint32_t z = std::min<uint32_t>(zones, snapshot_zones); z-- > 0 && !known;) known = found[z] == id;
        if (known) continue;
        if (zones < snapshot_zones) {
            found[zones] = id;
            snapshot_zones_[zones].store(id, std::memory_order_relaxed);
        }
        ++zones;
    }
    snapshot_zone_count_.store(zones, std::memory_order_relaxed);
    active_count_.store(alive, std::memory_order_relaxed);
    snapshot_sequence_.store(sequence + 2, std::memory_order_release);
}

bool active_voices_ex::was_zone_playing(int32_t zone_id) const noexcept {
    for (;;) {
        const uint32_t before = snapshot_sequence_.load(std::memory_order_acquire);
        if (before & 1u) continue;
        // Acquire loads keep the second look at the sequence after them.
        const uint32_t zones = snapshot_zone_count_.load(std::memory_order_acquire);
        bool found = zones > snapshot_zones;
        for (uint32_t z = 0; z < zones && z < snapshot_zones && !found; ++z)
            found = snapshot_zones_[z].load(std::memory_order_acquire) == zone_id;
        if (snapshot_sequence_.load(std::memory_order_relaxed) == before) return found;
    }
}

} // namespace dsp::sampler
