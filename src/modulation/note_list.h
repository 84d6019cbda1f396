#pragma once
// Held notes: the keys that are down or held by a pedal, with the sustain and sostenuto rules
// that every player of notes shares (the layer's receiver, MIDI tracks, the arranger).
//
// A list has its own spin lock for appending and removing entries; flags, release velocities
// and the pedal state are written by the one thread that plays the notes.
#include <cstdint>
#include <vector>

#include "sys/spin_lock.h"

namespace midi {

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
};

class note_list {
public:
    // Bit 1 of the pedal state: the sustain pedal is down.
    static constexpr uint8_t pedal_sustain = held_note::sustained;
    static constexpr std::size_t reserved_notes = 128;

    note_list();
    note_list(const note_list&) = delete;
    note_list& operator=(const note_list&) = delete;

    uint8_t get_pedal_state() const noexcept { return pedal_state_; }
    std::size_t size() const noexcept { return notes_.size(); }
    const held_note& operator[](std::size_t i) const noexcept { return notes_[i]; }
    held_note& operator[](std::size_t i) noexcept { return notes_[i]; }
    const std::vector<held_note>& get_notes() const noexcept { return notes_; }

    // A key goes down: flags gain the sustain pedal's bit and key_down. An entry with the same
    // note and key (and channel, for a player that hears every channel, whose channels each
    // end their own notes) only gets key_down again; otherwise the note is appended.
    void press(held_note note, bool per_channel = false);
    // The first entry of this key and channel that is down goes up with this velocity.
    // False when there is none.
    bool lift(uint8_t key, uint8_t channel, uint8_t release_velocity) noexcept;
    // Every key that is down goes up with this velocity.
    void lift_all(uint8_t release_velocity) noexcept;

    // Entries that nothing holds any more: each that was not rejected is first announced to
    // note_off(const held_note&), then all of them leave the list; the others keep their order.
    template <class NoteOff>
    void release(NoteOff&& note_off);

    // Sustain down holds every entry; up lets go of them and releases.
    template <class NoteOff>
    void sustain(bool on, NoteOff&& note_off);
    // Sostenuto down holds the entries present now (also released ones the sustain keeps);
    // up lets go of them and releases.
    template <class NoteOff>
    void sostenuto(bool on, NoteOff&& note_off);

    void clear() noexcept;

private:
    void set_all(uint8_t bits, bool on) noexcept;
    void remove_released() noexcept;

    platform::sys::spin_lock lock_;
    std::vector<held_note> notes_;
    uint8_t pedal_state_ = 0;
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
void note_list::sustain(bool on, NoteOff&& note_off) {
    if (on) {
        pedal_state_ |= pedal_sustain;
        set_all(held_note::sustained, true);
    } else {
        pedal_state_ &= uint8_t(~pedal_sustain);
        set_all(held_note::sustained, false);
        release(note_off);
    }
}

template <class NoteOff>
void note_list::sostenuto(bool on, NoteOff&& note_off) {
    set_all(held_note::sostenuto, on);
    if (!on) release(note_off);
}

} // namespace midi
