#include "modulation/note_list.h"

#include <algorithm>

namespace midi {

using guard = platform::sys::scoped_lock<platform::sys::spin_lock>;

note_list::note_list(std::size_t capacity) : capacity_(capacity) { notes_.reserve(capacity); }

bool note_list::holds_note(uint8_t note) const noexcept {
    return std::any_of(notes_.begin(), notes_.end(), [note](const held_note& n) { return n.note == note && n.is_held(); });
}

bool note_list::press(held_note note, bool per_channel) {
    note.flags |= uint8_t((get_pedal_state(note.channel) & pedal_sustain) | held_note::key_down);
    guard hold(lock_);
    for (held_note& n : notes_) {
        if (n.note == note.note && n.key == note.key && (!per_channel || n.channel == note.channel)) {
            n.flags |= held_note::key_down;
            return true;
        }
    }
    if (notes_.size() >= capacity_) return false;
    notes_.push_back(note);
    return true;
}

bool note_list::lift(uint8_t key, uint8_t channel, uint8_t release_velocity) noexcept {
    for (held_note& n : notes_) {
        if (n.key == key && n.channel == channel && (n.flags & held_note::key_down)) {
            n.release_velocity = release_velocity;
            n.flags &= uint8_t(~held_note::key_down);
            return true;
        }
    }
    return false;
}

void note_list::lift_all(uint8_t release_velocity, int32_t scope) noexcept {
    for (held_note& n : notes_) {
        if ((n.flags & held_note::key_down) && n.belongs_to(scope)) {
            n.release_velocity = release_velocity;
            n.flags &= uint8_t(~held_note::key_down);
        }
    }
}

namespace {

uint8_t channel_byte(int32_t channel) noexcept {
    return channel == every_channel ? held_note::no_channel : uint8_t(channel & 0x0F);
}

} // namespace

void note_list::press_key(int32_t key, int32_t velocity, int32_t channel) {
    held_note n;
    n.note = uint8_t(std::clamp(key, 0, 127));
    n.key = n.note;
    n.velocity = uint8_t(std::clamp(velocity, 0, 127));
    n.channel = channel_byte(channel);
    press(n, channel != every_channel);
}

void note_list::lift_key(int32_t key, int32_t channel, int32_t release_velocity) noexcept {
    lift(uint8_t(std::clamp(key, 0, 127)), channel_byte(channel), uint8_t(std::clamp(release_velocity, 0, 127)));
    remove_released();
}

void note_list::lift_channel(int32_t channel) noexcept {
    lift_all(0, channel);
    remove_released();
}

void note_list::set_all(uint8_t bits, bool on, int32_t scope) noexcept {
    for (held_note& n : notes_)
        if (n.belongs_to(scope)) n.flags = on ? uint8_t(n.flags | bits) : uint8_t(n.flags & ~bits);
}

void note_list::set_pedal(uint8_t bits, bool on, int32_t scope) noexcept {
    const auto apply = [&](uint8_t& state) { state = on ? uint8_t(state | bits) : uint8_t(state & ~bits); };
    if (scope == every_channel) {
        for (uint8_t& state : pedal_states_) apply(state);
    } else {
        apply(pedal_states_[slot(uint8_t(scope))]);
    }
}

void note_list::remove_released() noexcept {
    guard hold(lock_);
    notes_.erase(std::remove_if(notes_.begin(), notes_.end(), [](const held_note& n) { return !n.is_held(); }),
                 notes_.end());
}

void note_list::clear(int32_t scope) noexcept {
    guard hold(lock_);
    if (scope == every_channel) {
        notes_.clear();
        pedal_states_.fill(0);
        return;
    }
    notes_.erase(std::remove_if(notes_.begin(), notes_.end(), [scope](const held_note& n) { return n.belongs_to(scope); }),
                 notes_.end());
    pedal_states_[slot(uint8_t(scope))] = 0;
}

} // namespace midi
