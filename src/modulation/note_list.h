#pragma once
// Held notes: the keys that are down or held by a pedal, with the sustain and sostenuto rules
// that every player of notes shares (the layer's receiver, MIDI tracks, the arranger).
//
// A player that hears every channel keeps its notes and pedals per channel: a key struck on two
// channels is two entries, and a pedal or an all-notes-off of one channel touches that channel's
// entries only. A player that merges its channels gives every operation every_channel.
//
// A list has its own spin lock for appending and removing entries; flags, release velocities
// and the pedal states are written by the one thread that plays the notes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/spin_lock.h"

namespace midi {

// What a pedal, an all-notes-off or a reset acts on: one channel (0..15), or every channel.
inline constexpr int32_t every_channel = -1;

struct held_note {
    enum flag : uint8_t {
        key_down = 0x1,
        sustained = 0x2,  // held by the sustain pedal
        sostenuto = 0x4,  // held by the sostenuto pedal
        rejected = 0x20,  // refused by the player (outside its key range): leaves without a note-off
    };
    static constexpr uint8_t no_channel = 255;

    uint8_t note = 0;             // the note played for this key (may be transposed)
    uint8_t key = 0;              // the note number as received
    uint8_t release_velocity = 0; // 0 while the key is down
    uint8_t channel = no_channel;
    uint8_t flags = 0;
    uint8_t velocity = 0;

    bool is_held() const noexcept { return (flags & (key_down | sustained | sostenuto)) != 0; }
    // Whether an operation on `scope` (a channel or every_channel) touches this note.
    bool belongs_to(int32_t scope) const noexcept { return scope == every_channel || scope == channel; }
};

class note_list {
public:
    // Bit 1 of a pedal state: the sustain pedal is down.
    static constexpr uint8_t pedal_sustain = held_note::sustained;
    // The room a list is made with, so that it never grows on the thread that plays it: every
    // key once, or (a player's own notes, on a player that may hear every channel) every key on
    // every channel and on none.
    static constexpr std::size_t keys = 128;
    static constexpr std::size_t every_channel_capacity = 17 * keys;

    explicit note_list(std::size_t capacity = keys);
    note_list(const note_list&) = delete;
    note_list& operator=(const note_list&) = delete;

    // The pedals of the channel (held_note::no_channel: of the notes without one).
    uint8_t get_pedal_state(uint8_t channel) const noexcept { return pedal_states_[slot(channel)]; }
    std::size_t size() const noexcept { return notes_.size(); }
    std::size_t capacity() const noexcept { return capacity_; }
    const held_note& operator[](std::size_t i) const noexcept { return notes_[i]; }
    held_note& operator[](std::size_t i) noexcept { return notes_[i]; }
    const std::vector<held_note>& get_notes() const noexcept { return notes_; }
    // Whether an entry of the note is still held on any channel.
    bool holds_note(uint8_t note) const noexcept;

    // A key goes down: flags gain its channel's sustain bit and key_down. An entry with the same
    // note and key (and channel, for a player that hears every channel, whose channels each end
    // their own notes) only gets key_down again; otherwise the note is appended. False when the
    // list is full (a list of every channel only with notes transposed anew while thousands are
    // held): the note is not held.
    bool press(held_note note, bool per_channel = false);
    // Makes room in a full list: the oldest entry that a pedal alone holds is announced to
    // note_off(const held_note&) and leaves. False when every entry's key is down.
    template <class NoteOff>
    bool release_oldest_pedal_held(NoteOff&& note_off);
    // The first entry of this key and channel that is down goes up with this velocity.
    // False when there is none.
    bool lift(uint8_t key, uint8_t channel, uint8_t release_velocity) noexcept;
    // Every key of the scope that is down goes up with this velocity.
    void lift_all(uint8_t release_velocity, int32_t scope = every_channel) noexcept;

    // The keys a module follows without pedals (an arpeggio's, a chord's): a key of a channel
    // (every_channel on a player that merges its channels) goes down, kept apart from the same
    // key of another channel; it goes up, and leaves, for its own channel only.
    void press_key(int32_t key, int32_t velocity, int32_t channel);
    void lift_key(int32_t key, int32_t channel, int32_t release_velocity) noexcept;
    // Every key of the channel goes up and leaves (all of them for every_channel).
    void lift_channel(int32_t channel) noexcept;

    // Entries that nothing holds any more: those that were not rejected are first announced to
    // note_off(const held_note&), then all of them leave the list; the others keep their order.
    template <class NoteOff>
    void release(NoteOff&& note_off);

    // Sustain down holds every entry of the scope; up lets go of them and releases.
    template <class NoteOff>
    void sustain(bool on, NoteOff&& note_off, int32_t scope = every_channel);
    // Sostenuto down holds the entries of the scope present now (also released ones the sustain
    // keeps); up lets go of them and releases.
    template <class NoteOff>
    void sostenuto(bool on, NoteOff&& note_off, int32_t scope = every_channel);

    // The scope's entries leave without a note-off, and its pedals are up.
    void clear(int32_t scope = every_channel) noexcept;

private:
    // Sixteen channels, then the notes without a channel.
    static constexpr std::size_t pedal_slots = 17;
    static std::size_t slot(uint8_t channel) noexcept { return channel < 16 ? channel : pedal_slots - 1; }

    void set_all(uint8_t bits, bool on, int32_t scope) noexcept;
    void set_pedal(uint8_t bits, bool on, int32_t scope) noexcept;
    void remove_released() noexcept;

    platform::sys::spin_lock lock_;
    std::size_t capacity_;
    std::vector<held_note> notes_;
    std::array<uint8_t, pedal_slots> pedal_states_{};
};

template <class NoteOff>
void note_list::release(NoteOff&& note_off) {
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        const held_note n = notes_[i];
        if (!n.is_held() && !(n.flags & held_note::rejected)) note_off(n);
    }
    remove_released();
}

template <class NoteOff>
bool note_list::release_oldest_pedal_held(NoteOff&& note_off) {
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        const held_note n = notes_[i];
        if (!n.is_held() || (n.flags & held_note::key_down) != 0 || (n.flags & held_note::rejected) != 0) continue;
        note_off(n);
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        notes_.erase(notes_.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

template <class NoteOff>
void note_list::sustain(bool on, NoteOff&& note_off, int32_t scope) {
    set_pedal(pedal_sustain, on, scope);
    set_all(held_note::sustained, on, scope);
    if (!on) release(note_off);
}

template <class NoteOff>
void note_list::sostenuto(bool on, NoteOff&& note_off, int32_t scope) {
    set_all(held_note::sostenuto, on, scope);
    if (!on) release(note_off);
}

} // namespace midi
