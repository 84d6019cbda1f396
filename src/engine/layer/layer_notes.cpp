// The layer's MIDI input and its notes: the velocity pipeline of incoming note-ons, the
// held-note records with their key mapping, hand and direction, the pedals, and the dispatch of
// each note through the layer section, the alternates and the sections to the zones that
// start voices (and, at note-off, the release-triggered zones).
//
// On a layer that hears every channel, each channel's notes, voices, pedals, all-notes-off and
// all-sound-off are its own; what the layer keeps per key only (keyswitches, the held notes of
// a layer module's phrase, the sounding keys its effects follow) lets go of a key once no
// channel holds it.
//
// Everything but the input filter runs inside the layer's block, on the thread that renders
// it, with the layer lock held as reader.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_note_sources.h"
#include "engine/layer/layer_script_calls.h"
#include "modulation/dsp_modifier_tables.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

// Held-note flags besides the list's own (key down, sustained, sostenuto, rejected).
constexpr uint8_t note_left_hand = 0x10;
constexpr uint8_t note_generated = 0x40;
constexpr uint8_t note_upward = 0x80;

constexpr uint32_t layer_flag_alternates_bypassed = 0x8;
constexpr uint32_t second_flag_legato_return_off = 0x200;
constexpr uint32_t layer_flag_avoid_repetition = 0x4000000;

note_time_note note_of(const midi::held_note& n, int32_t previous) noexcept {
    return note_time_note{n.note, n.velocity, previous < 0 ? int32_t(n.note) : previous};
}

} // namespace

// ---- input -------------------------------------------------------------------------------------

void layer_audio::accept_midi_message(int32_t port, const midi::midi_message& message, bool selected_only) {
    if (port != midi_port_) return;
    if (midi_channel_ != -1 && message.status() < 0xF0 && message.channel() != midi_channel_) return;
    receive_midi_message(message, selected_only);
}

int32_t layer_audio::map_velocity(int32_t velocity) const noexcept {
    const float x = (velocity & 0x80) != 0 ? 1.0f : float(velocity) * 0.007874015748031496f;
    const float k = velocity_curve_.get() * 0.002f;
    const int32_t v = int32_t(velocity_shape(x, k) * 127.0f + 0.5f);
    const int32_t lo = velocity_low_.get();
    const int32_t hi = velocity_high_.get();
    if (v < lo || v > hi) return -1;
    const int32_t olo = velocity_out_low_.get();
    const int32_t ohi = velocity_out_high_.get();
    const int32_t d = hi == lo ? (ohi - olo) / 2 : int32_t(float(ohi - olo) * (float(v - lo) / float(hi - lo)) + 0.5f);
    return std::clamp(olo + d + velocity_offset_.get(), 0, 127);
}

// The delay is an automatable value: lowered while delayed messages wait, a plain offset +
// delay would let a note-off overtake its note-on and leave the note sounding for good.
int32_t layer_audio::delayed_offset(const midi::midi_message& message, int32_t offset) noexcept {
    std::size_t first = 0;
    std::size_t last = 0; // the slots the message must not overtake: [first, last)
    switch (message.kind()) {
    case 0x80:
    case 0x90:
    case 0xA0: first = message.data1() & 0x7F; last = first + 1; break;
    case 0xB0: {
        const uint8_t controller = message.data1() & 0x7F;
        first = 128 + controller;
        last = first + 1;
        // All notes off and all sound off end every note: after everything scheduled so far.
        if (controller == 120 || controller == 123) {
            first = 0;
            last = 256;
        }
        break;
    }
    case 0xC0: first = 256; last = 257; break;
    case 0xD0: first = 257; last = 258; break;
    case 0xE0: first = 258; last = 259; break;
    default: return offset; // system messages are not delayed per layer
    }
    const uint64_t now = midi_clock_.load(std::memory_order_relaxed);
    uint64_t due = now + uint64_t(std::max(offset, 0));
    for (std::size_t i = first; i < last; ++i) due = std::max(due, delay_slots_[i].load(std::memory_order_relaxed));
    for (std::size_t i = first; i < last; ++i) {
        uint64_t seen = delay_slots_[i].load(std::memory_order_relaxed);
        while (seen < due && !delay_slots_[i].compare_exchange_weak(seen, due, std::memory_order_relaxed)) {
        }
    }
    return int32_t(std::min<uint64_t>(due - now, uint64_t(INT32_MAX)));
}

void layer_audio::receive_midi_message(const midi::midi_message& message, bool selected_only) {
    const int32_t offset = delayed_offset(message, message.offset + int32_t(midi_delay_.get_frames()));
    if (message.kind() == 0x90) {
        if (message.data2() == 0) {
            // A note-off in disguise reaches every layer, disabled or not.
            add_incoming(midi::midi_message(uint8_t(0x80 | message.channel()), message.data1(), 127, 0, offset));
            return;
        }
        if (is_disabled()) return;
        if (selected_only && !is_selected()) return;
        const int32_t v = map_velocity(message.data2());
        if (v < 0) return;
        add_incoming(midi::midi_message(message.status(), message.data1(), uint8_t(v), 0, offset));
        return;
    }
    add_incoming(midi::midi_message(message.status(), message.data1(), message.data2(), 0, offset));
}

// A hosted instrument takes everything but the notes, which the note path forwards to it.
void layer_audio::receive_message(midi::midi_message& message) {
    const uint8_t kind = message.kind();
    if (plugin_slot_->holds_instrument() && kind != 0x80 && kind != 0x90) {
        plugin_slot_->queue_midi(message);
        return;
    }
    receiving_at_ = message.offset;
    midi_base::receive_message(message);
    receiving_at_ = -1;
}

void layer_audio::set_velocity_window(int32_t low, int32_t high) noexcept {
    velocity_low_.set(low);
    velocity_high_.set(high);
}

void layer_audio::set_velocity_output(int32_t low, int32_t high) noexcept {
    velocity_out_low_.set(low);
    velocity_out_high_.set(high);
}

void layer_audio::set_velocity_depth(float db, float curve) noexcept {
    velocity_depth_.set(db);
    velocity_depth_curve_.set(curve);
}

// ---- posting ---------------------------------------------------------------------------------

int32_t layer_audio::generated_velocity_offset() const {
    if (default_section_ == nullptr) return 0;
    int32_t sum = 0;
    for (const dsp_modifier& m : default_section_->modifiers()) {
        if (m.is_off() || m.get_destination() != destination_midi_player_velocity) continue;
        double term = 0.0;
        const auto curve_of = [&](const modifier::external_source_ptr& s) {
            return s && s->is_active() ? apply_curve(m, s->get_value(), m.get_lower(), m.get_upper()) : 0.0;
        };
        switch (m.get_source_kind()) {
        case source_fix_value: term = m.get_upper(); break;
        case source_pitchbend:
            // The bend runs -1..1: its centre maps to the middle of the range.
            if (bend_->is_active()) term = apply_curve(m, (bend_->get_value() + 1.0) * 0.5, m.get_lower(), m.get_upper());
            break;
        case source_mod_wheel: term = curve_of(wheel_); break;
        case source_midi_automation: term = curve_of(midi_controller(m.get_controller())); break;
        case source_host_automation: term = curve_of(host_automation(m.get_controller())); break;
        case source_custom_control: term = curve_of(custom_control(m.get_controller())); break;
        default: break;
        }
        sum += int32_t(std::trunc(term));
    }
    return sum;
}

void layer_audio::apply_generated_velocity_offset(midi::midi_message& message) const {
    if (message.kind() != 0x90) return;
    const int32_t v = int32_t(message.data2()) + generated_velocity_offset();
    message.data[2] = uint8_t(std::clamp(v, 1, 127));
}

void layer_audio::post_message(const midi::midi_message& message) {
    midi::midi_message copy = message;
    apply_generated_velocity_offset(copy);
    midi_base::post_message(copy);
}

void layer_audio::post_message_out(const midi::midi_message& message) {
    midi::midi_message copy = message;
    apply_generated_velocity_offset(copy);
    midi_base::post_message(copy);
    if (copy.status() >= 0xF0 || receiver_ == nullptr) return;
    copy.data[0] = uint8_t((copy.data[0] & 0xF0) | (midi_channel_ < 0 ? 0 : midi_channel_ & 0x0F));
    receiver_->send_midi(midi_port_, copy);
}

// ---- held notes ---------------------------------------------------------------------------------

void layer_audio::learn_key_range(int32_t key) {
    if (key_low_ == -10) {
        key_low_ = key_high_ != -10 && key_high_ < key ? key_high_ : key;
        modified_ = 1;
        keyboard_display_changed_ = 1;
    }
    if (key_high_ == -10) {
        key_high_ = key_low_ != -10 && key_low_ > key ? key_low_ : key;
        modified_ = 1;
        keyboard_display_changed_ = 1;
    }
}

void layer_audio::note_on(const midi::midi_message& message) {
    const int32_t received = message.data1();
    keygroup* layer_section = default_section_;
    // Layer keyswitch: the layer's own key lets it sound again, another layer's key of the set
    // switches it off.
    if (layer_section != nullptr) {
        const bool was_off = is_switched_off_by_keyswitch();
        layer_keyswitch(received);
        if (was_off != is_switched_off_by_keyswitch()) keyboard_display_changed_ = 1;
    }

    const bool generated = (message.flags & midi::midi_message::posted) != 0;
    int32_t k = received + (generated ? 0 : transpose_.get());
    // Learn only while the editor has not set another note meanwhile.
    if (int32_t learn = -2; repetition_note_.compare_exchange_strong(learn, k, std::memory_order_relaxed))
        ++display_changed_;
    if (k == repetition_note_.load(std::memory_order_relaxed) && previous_note_ != -1) k = previous_note_;

    midi::held_note note{uint8_t(std::clamp(k, 0, 127)), uint8_t(received), 0, message.channel(),
                         held_notes_.get_pedal_state(message.channel()), message.data2()};
    if (k != previous_note_) interval_upward_ = k > previous_note_ ? 1 : 0;
    if (interval_upward_ != 0) note.flags |= note_upward;

    int32_t split_learn = -2;
    split_note_.compare_exchange_strong(split_learn, k, std::memory_order_relaxed);
    if (const int32_t split_note = split_note_.load(std::memory_order_relaxed); split_note != -1) {
        int32_t lo = 128;
        int32_t hi = -1;
        for (const midi::held_note& h : held_notes_.get_notes()) {
            lo = std::min<int32_t>(lo, h.note);
            hi = std::max<int32_t>(hi, h.note);
        }
        hi -= 16;
        const int32_t t = held_notes_.size() == 0 ? 15 : lo + 16;
        const int32_t split = k < split_point_.load(std::memory_order_relaxed) ? (hi > k ? hi : t)
                                                                                : (t < k ? t : std::max(hi, split_note));
        split_point_.store(split, std::memory_order_relaxed);
        if (split > k) note.flags |= note_left_hand;
    }
    if (generated) note.flags |= note_generated;
    learn_key_range(k);

    if (section_keyswitch(k)) {
        ++display_changed_;
        keyboard_display_changed_ = 1;
    }

    const bool in_range = k >= 0 && k <= 127 && (k >= key_low_ || key_low_ == -10) && (k <= key_high_ || key_high_ == -10);
    if (in_range || (generated && k >= 0 && k <= 127)) {
        // A full record of held notes lets go of its oldest note that a pedal alone holds, at
        // this note's frame; with every key of it down, the new note is not played.
        const bool every = hears_every_channel();
        const auto pedal_release = [&](const midi::held_note& n) { process_note_off(n, message.offset); };
        if (held_notes_.press(note, every) ||
            (held_notes_.release_oldest_pedal_held(pedal_release) && held_notes_.press(note, every)))
            process_note_on(note, message.offset);
    }
    if (keyswitches_.count_note(sections_.begin(), sections_.end())) keyboard_display_changed_ = 1;
    previous_note_ = k;
}

void layer_audio::note_off(const midi::midi_message& message) {
    held_notes_.lift(message.data1(), message.channel(), message.data2());
    release_notes(message.offset);
}

void layer_audio::release_notes(int32_t frame_offset) {
    held_notes_.release([&](const midi::held_note& n) { process_note_off(n, frame_offset); });
}

void layer_audio::all_notes_off(int32_t frame_offset, int32_t scope) {
    held_notes_.lift_all(127, scope);
    release_notes(frame_offset);
}

void layer_audio::sustain_pedal(bool down, int32_t frame_offset, int32_t scope) {
    held_notes_.sustain(down, [&](const midi::held_note& n) { process_note_off(n, frame_offset); }, scope);
}

void layer_audio::sostenuto_pedal(bool down, int32_t frame_offset, int32_t scope) {
    held_notes_.sostenuto(down, [&](const midi::held_note& n) { process_note_off(n, frame_offset); }, scope);
}

void layer_audio::release_pedals(int32_t frame_offset, int32_t scope) {
    midi_base::release_pedals(frame_offset, scope);
    release_notes(frame_offset);
}

void layer_audio::clear_held_notes(int32_t, int32_t scope) { held_notes_.clear(scope); }

// ---- note-on ------------------------------------------------------------------------------------

void layer_audio::modify_velocity(const keygroup& s, midi::held_note& note) const {
    if (s.modifiers().size() == 0) return;
    layer_note_sources sources(const_cast<layer_audio&>(*this));
    const note_time_note n = note_of(note, previous_note_);
    int32_t v = note.velocity;
    bool any = false;
    for (const dsp_modifier& m : s.modifiers()) {
        any = true;
        if (m.is_off() || m.get_destination() != destination_velocity) continue;
        std::optional<double> x;
        switch (m.get_source_kind()) {
        case source_key_position:
        case source_key_distance: x = double(note.note) / 127.0; break;
        case source_mod_wheel:
        case source_midi_automation:
        case source_host_automation:
        case source_custom_control:
        case source_random:
        case source_key_up:
        case source_key_down: x = note_time_source_value(m, n, sources, false); break;
        default: break;
        }
        if (!x) continue;
        v += int32_t(std::trunc(apply_curve(m, *x, m.get_lower(), m.get_upper())));
    }
    note.velocity = uint8_t(any ? std::clamp(v, 0, 127) : std::max(v, 0));
}

bool layer_audio::passes_gates(const keygroup& s, const midi::held_note& note, bool test_velocity) const noexcept {
    const bool upward = (note.flags & note_upward) != 0;
    if (s.has_flag(upward ? keygroup::flag_downwards_only : keygroup::flag_upwards_only)) return false;
    if (test_velocity && note.velocity == 0) return false;
    if (split_note_.load(std::memory_order_relaxed) != -1 &&
        s.has_flag((note.flags & note_left_hand) != 0 ? keygroup::flag_right_hand : keygroup::flag_left_hand))
        return false;
    return true;
}

// The block only tries the learn lock, which the editor takes to add, remove and copy learn
// targets: a note that meets it held is learned at the start of the next block. The first such
// note is the one learned, as it would have been had the block waited.
void layer_audio::take_note_learns(int32_t key) {
    if (waiting_note_learn_ < 0 && !try_note_learns(key)) waiting_note_learn_ = key;
}

void layer_audio::take_waiting_note_learn() {
    if (waiting_note_learn_ >= 0 && try_note_learns(waiting_note_learn_)) waiting_note_learn_ = -1;
}

bool layer_audio::try_note_learns(int32_t key) {
    {
        std::unique_lock<ranked_spin_lock> hold(learn_lock_, std::try_to_lock);
        if (!hold.owns_lock()) return false;
        if (note_learns_.empty()) return true;
        note_learns_.swap(spare_note_learns_);
    }
    for (const automation_item& item : spare_note_learns_)
        if (item.kind == automation_item::target_custom_control && item.group_id == 1) set_custom_control_note(item.parameter, key);
    spare_note_learns_.clear();
    return true;
}

void layer_audio::process_note_on(midi::held_note& note, int32_t frame_offset) {
    const int32_t serial = ++note_serial_;
    request_zone_view_redraw();
    held_notes_unpublished_ = 1;
    ++activity_count_;
    if (default_section_ != nullptr) modify_velocity(*default_section_, note);
    // The record in the list keeps the modulated velocity for the release zones.
    const int32_t scope = note_scope(note);
    for (std::size_t i = 0; i < held_notes_.size(); ++i) {
        midi::held_note& h = held_notes_[i];
        if (h.note == note.note && h.key == note.key && h.belongs_to(scope)) h.velocity = note.velocity;
    }

    if (plugin_slot_->holds_instrument()) {
        plugin_slot_->queue_midi(midi::midi_message(uint8_t(0x90 | (note.channel & 0x0F)), note.note, note.velocity, 0,
                                                    frame_offset));
        return;
    }
    note_activity_ = 1;
    if (sounding_notes_ == 0) frame_counter_ = -frame_offset;
    ++sounding_notes_;
    take_note_learns(note.note);
    for (alternate& a : alternates_) a.reset_on_key(note.note);

    keygroup* layer_section = default_section_;
    if (layer_section == nullptr || layer_section->has_flag(keygroup::flag_keyswitch_muted)) return;
    const midi::midi_message on(uint8_t(0x90 | (note.channel & 0x0F)), note.note, note.velocity, 0, frame_offset);
    for (dsp_module& m : modules_) m.note_on(on);
    if (script_ != nullptr) script_note_on(*script_, int8_t(note.note), int8_t(note.velocity));
    note_events_.add_note_on_event(note.note, note.velocity, frame_offset, note.channel);

    section_stack stack;
    stack.push(layer_section);
    if (passes_gates(*layer_section, note, true)) {
        const bool candidate = legatos_.size() != 0 && is_legato_candidate(note.note);
        if ((get_flags() & layer_flag_alternates_bypassed) == 0) {
            for (const alternate_record& group : alternate_sections_without_legato_) {
                keygroup& g = *group.own_section;
                const bool passes = passes_gates(g, note, false) && !g.has_flag(keygroup::flag_keyswitch_muted);
                legato_note_on(candidate ? legato_of(g) : nullptr, note, g.get_id(), frame_offset, stack, passes,
                               [&](const legato_start& how) {
                                   section_stack inner = stack;
                                   inner.push(&g);
                                   if (note_on_through_alternate(note, frame_offset, *group.owner, inner, how)) {
                                       apply_section_voice_limit(g, frame_offset);
                                       apply_key_voice_limit(note, g, frame_offset);
                                   }
                               });
            }
        }
        for (keygroup* s : free_without_legato_) {
            const bool passes = !s->has_flag(keygroup::flag_mute) && !s->has_flag(keygroup::flag_keyswitch_muted) &&
                                passes_gates(*s, note, false);
            legato_note_on(candidate ? legato_of(*s) : nullptr, note, s->get_id(), frame_offset, stack, passes,
                           [&](const legato_start& how) {
                               section_stack inner = stack;
                               inner.push(s);
                               if (note_on_into_section(note, frame_offset, s, inner, how)) {
                                   apply_section_voice_limit(*s, frame_offset);
                                   apply_key_voice_limit(note, *s, frame_offset);
                               }
                           });
        }
        legato_note_on(candidate ? legato_of(*layer_section) : nullptr, note, keygroup::layer_section_id,
                       frame_offset, stack, true, [&](const legato_start& how) {
                           note_on_into_section(note, frame_offset, layer_section, stack, how);
                       });
    }
    (void)serial;
    voices_.next_note_on(int8_t(note.note), note.velocity, frame_offset, scope);
    voices_.limit_key_voices(frame_offset, note.note, layer_section->voices_per_key.get(),
                             layer_section->voices_per_key_fade.get_frames(), scope);
    voices_.limit_voices(frame_offset, layer_section->polyphony.get(), layer_section->polyphony_fade.get_frames());
    // Notes beyond the limits at one frame take the place of the voices they push out before
    // those sound, so the scans of the next note stay as short as the limits.
    voices_.drop_ended_before_render();
}

template <class Start>
void layer_audio::legato_note_on(legato* v, const midi::held_note& note, int32_t owner, int32_t frame_offset,
                                 const section_stack& stack, bool passes, Start start) {
    // A note outside every legato range (or on a key without audio) plays as a plain note.
    const legato_check c = v != nullptr ? check_legato_note_on(v, note, owner, frame_offset) : legato_check{};
    if (!passes || !c.proceed) return;
    const bool transition = start_legato_transition(c.definition, note, frame_offset, c.from_key, stack);
    if (start_legato_continuation(c.definition, note, frame_offset, c.from_key, transition, stack)) return;
    start(legato_start{c.definition, false, transition, false});
}

bool layer_audio::note_on_through_alternate(midi::held_note note, int32_t frame_offset, alternate& a, section_stack stack,
                                            const legato_start& how) {
    if (a.has_flag(alternate::flag_bypass)) return false;
    if (stack.size() != 0) modify_velocity(*stack[stack.size() - 1], note);
    if (!a.accepts_key(note.note, frame_offset)) return false;
    keygroup* member = a.select_section(frame_offset, note.note, note.velocity);
    if (member == nullptr || !stack.push(member)) return false;
    return note_on_into_section(note, frame_offset, member, stack, how);
}

bool layer_audio::note_on_into_section(midi::held_note note, int32_t frame_offset, keygroup* s, section_stack stack,
                                       const legato_start& how) {
    if (s == nullptr || s->has_flag(keygroup::flag_mute)) return false;
    const zone_vector& zones = s->per_key[note.note];
    if (zones.empty()) return false;
    if (!s->is_layer_section()) modify_velocity(*s, note);
    const bool solo = any_zone_soloed_ != 0;
    const bool avoid_repetition = (get_flags() & layer_flag_avoid_repetition) != 0;
    bool started = false;
    for (const zone_ptr& held : zones) {
        zone& z = *held;
        if (!z.contains_key(note.note) || !z.contains_velocity(note.velocity) || z.has_flag(zone::flag_mute)) continue;
        if (solo && !z.has_flag(zone::flag_solo)) continue;
        if (avoid_repetition && z.get_id() == s->last_zone_id) {
            // The same zone twice in a row: a neighbour by velocity plays instead, when there is one.
            const int32_t low = z.get_velocity_low();
            const int32_t high = z.get_velocity_high();
            const int32_t n = low > 1 ? low - 1 : (high <= 126 ? high + 1 : -1);
            if (const zone_ptr other = n < 0 ? zone_ptr() : find_alternative_zone(z.get_id(), s->get_id(), note.note, n, solo)) {
                s->last_zone_id = other->get_id();
                if (!zone::is_note_off_mode(other->get_play_mode())) {
                    // At the velocity it was chosen by, so that its crossfade does not silence it.
                    midi::held_note neighbour = note;
                    neighbour.velocity = uint8_t(n);
                    started |= start_zone_voice(frame_offset, *other, neighbour, note_serial_, s->get_id(), 1.0f, stack,
                                                s, how) != nullptr;
                }
                continue;
            }
        }
        s->last_zone_id = z.get_id();
        if (zone::is_note_off_mode(z.get_play_mode())) continue;
        started |= start_zone_voice(frame_offset, z, note, note_serial_, s->get_id(), 1.0f, stack, s, how) != nullptr;
    }
    return started;
}

zone_ptr layer_audio::find_alternative_zone(int32_t excluded_id, int32_t section_id, uint8_t key, int32_t velocity,
                                            bool solo) const {
    shared_hold zones(zone_lock_);
    for (const zone_ptr& z : zones_) {
        // The layer section plays the zones of no section.
        const bool in_section = z->get_section_id() == section_id ||
                                (section_id == keygroup::layer_section_id && z->get_section_id() == 0);
        if (in_section && z->get_id() != excluded_id && !z->is_midi_file() && z->contains_key(key) &&
            z->contains_velocity(velocity) && !z->has_flag(zone::flag_mute) && (!solo || z->has_flag(zone::flag_solo)))
            return z;
    }
    return {};
}

void layer_audio::apply_section_voice_limit(const keygroup& s, int32_t frame_offset) {
    voices_.limit_section_voices(frame_offset, s.get_id(), s.polyphony.get(), s.polyphony_fade.get_frames());
}

void layer_audio::apply_key_voice_limit(const midi::held_note& note, const keygroup& s, int32_t frame_offset) {
    voices_.limit_section_key_voices(frame_offset, note.note, s.get_id(), s.voices_per_key.get(),
                                     s.voices_per_key_fade.get_frames(), note_scope(note));
}

// ---- note-off -----------------------------------------------------------------------------------

void layer_audio::process_note_off(const midi::held_note& note, int32_t frame_offset) {
    ++note_serial_;
    request_zone_view_redraw();
    held_notes_unpublished_ = 1;
    ++activity_count_;
    const int32_t scope = note_scope(note);
    // Another channel still holds the key: what the layer keeps per key stays.
    const bool key_still_held = scope != midi::every_channel && held_notes_.holds_note(note.note);
    if (!key_still_held && keyswitches_.release(sections_.begin(), sections_.end(), note.note))
        keyboard_display_changed_ = 1;
    if (plugin_slot_->holds_instrument()) {
        plugin_slot_->queue_midi(midi::midi_message(uint8_t(0x80 | (note.channel & 0x0F)), note.note,
                                                    note.release_velocity, 0, frame_offset));
        return;
    }
    keygroup* layer_section = default_section_;
    if (layer_section != nullptr) {
        const midi::midi_message off(uint8_t(0x80 | (note.channel & 0x0F)), note.note, note.release_velocity, 0,
                                     frame_offset);
        for (dsp_module& m : modules_) m.note_off(off);
        note_events_.add_note_off_event(note.note, note.release_velocity, frame_offset, scope);
        section_stack stack;
        stack.push(layer_section);
        if (passes_gates(*layer_section, note, false)) {
            const bool alternates_on = (get_flags() & layer_flag_alternates_bypassed) == 0;
            for (const alternate_record& group : alternate_sections_without_legato_) {
                keygroup& g = *group.own_section;
                const bool passes = passes_gates(g, note, false) && !g.has_flag(keygroup::flag_keyswitch_muted);
                legato_return(legato_of(g), note, g.get_id(), frame_offset, stack, passes,
                              [&](const midi::held_note& back, const legato_start& how) {
                                  section_stack inner = stack;
                                  inner.push(&g);
                                  if (note_on_through_alternate(back, frame_offset, *group.owner, inner, how)) {
                                      apply_section_voice_limit(g, frame_offset);
                                      apply_key_voice_limit(back, g, frame_offset);
                                  }
                              });
                if (!passes || !alternates_on || group.owner->has_flag(alternate::flag_bypass)) continue;
                keygroup* member = group.owner->current_section();
                if (member == nullptr) continue;
                section_stack inner = stack;
                inner.push(&g);
                inner.push(member);
                note_off_into_section(note, frame_offset, member, inner);
            }
            for (keygroup* s : free_without_legato_) {
                const bool passes = passes_gates(*s, note, false) && !s->has_flag(keygroup::flag_keyswitch_muted);
                legato_return(legato_of(*s), note, s->get_id(), frame_offset, stack, passes,
                              [&](const midi::held_note& back, const legato_start& how) {
                                  section_stack inner = stack;
                                  inner.push(s);
                                  if (note_on_into_section(back, frame_offset, s, inner, how)) {
                                      apply_section_voice_limit(*s, frame_offset);
                                      apply_key_voice_limit(back, *s, frame_offset);
                                  }
                              });
                if (!passes) continue;
                section_stack inner = stack;
                inner.push(s);
                note_off_into_section(note, frame_offset, s, inner);
            }
            legato_return(legato_of(*layer_section), note, keygroup::layer_section_id, frame_offset, stack, true,
                          [&](const midi::held_note& back, const legato_start& how) {
                              note_on_into_section(back, frame_offset, layer_section, stack, how);
                          });
            note_off_into_section(note, frame_offset, layer_section, stack);
        }
    }
    voices_.note_off_key(note.note, note.velocity, frame_offset, scope);
    note_activity_ = 1;
    if (sounding_notes_ > 0) --sounding_notes_;
    if (!key_still_held)
        for (dsp_module& m : modules_) m.release_held_note(note.note);
    if (held_notes_.size() == 1) split_point_.store(split_note_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

template <class Start>
void layer_audio::legato_return(legato* v, const midi::held_note& note, int32_t owner, int32_t frame_offset,
                                const section_stack& stack, bool passes, Start start) {
    if (v == nullptr) return;
    const int32_t scope = note_scope(note);
    const legato_history_entry* found = v->note_buffer().note_off(note, owner, frame_offset, scope);
    if (found == nullptr || !passes) return;
    const legato_history_entry e = *found;
    if ((e.state & legato_history_entry::ended) != 0) {
        if ((e.state & legato_history_entry::chained) != 0) start_legato_release(e.note, v, frame_offset, stack);
        return;
    }
    if ((get_second_flags() & second_flag_legato_return_off) != 0) {
        v->note_buffer().remove_group(owner, scope);
        return;
    }
    fade_phrase_voices(frame_offset, *v, note.note, owner, scope);
    if (v->lowest_key <= note.note && note.note <= v->highest_key) {
        const bool transition = start_legato_transition(v, e.note, frame_offset, note.note, stack);
        if (!start_legato_continuation(v, e.note, frame_offset, note.note, transition, stack))
            start(e.note, legato_start{v, false, transition, false});
    }
    if (default_section_ != nullptr)
        voices_.limit_key_voices(frame_offset, e.note.note, default_section_->voices_per_key.get(),
                                 default_section_->voices_per_key_fade.get_frames(), scope);
}

void layer_audio::note_off_into_section(const midi::held_note& note, int32_t frame_offset, keygroup* s,
                                        section_stack stack) {
    if (s == nullptr || s->release_zone_marker == 0 || s->has_flag(keygroup::flag_mute)) return;
    const zone_vector& zones = s->per_key[note.note];
    if (zones.empty()) return;
    layer_note_sources sources(*this);
    double v = note.velocity;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        for (const dsp_modifier& m : stack[i]->modifiers()) {
            if (m.is_off() || m.get_destination() != destination_note_off) continue;
            std::optional<double> x;
            if (m.get_source_kind() == source_release_velocity) x = note.release_velocity / 127.0;
            else if (m.get_source_kind() == source_note_off) x = sources.note_off_value(m.get_source_module_id(), note.note);
            if (x) v *= apply_curve(m, *x, m.get_lower(), m.get_upper());
        }
    }
    const int32_t velocity = std::min(int32_t(v), 127);
    if (velocity <= 0) return;
    // The last note off: of the note's own channel on a layer that hears every channel.
    bool held = false;
    const int32_t scope = note_scope(note);
    for (const midi::held_note& h : held_notes_.get_notes()) held |= h.is_held() && h.belongs_to(scope);
    midi::held_note played = note;
    played.velocity = uint8_t(velocity);
    const bool solo = any_zone_soloed_ != 0;
    for (const zone_ptr& ref : zones) {
        zone& z = *ref;
        const int32_t mode = z.get_play_mode();
        if (!(mode == zone::play_note_off || (mode == zone::play_last_note_off && !held))) continue;
        if (!z.contains_key(note.note) || !z.contains_velocity(velocity) || z.has_flag(zone::flag_mute)) continue;
        if (solo && !z.has_flag(zone::flag_solo)) continue;
        start_zone_voice(frame_offset, z, played, note_serial_, s->get_id(), 1.0f, stack, s);
    }
}

} // namespace dsp::sampler
