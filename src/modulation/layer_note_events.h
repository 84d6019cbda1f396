#pragma once
// The layer's note events of the running block, in frame order, which the layer-wide
// modulators follow: each is a MIDI message record whose status byte holds the kind and whose
// offset is the frame in the block. The layer clears the list for every block.
#include <cstdint>

#include "modulation/midi_message.h"

namespace dsp::sampler {

enum note_event_kind : uint8_t {
    note_event_none = 0,
    note_event_first_on = 1,   // a note-on while no other note is held
    note_event_further_on = 2, // a note-on while other notes are held
    note_event_last_off = 3,   // the note-off of the last held note; also the layer's reset
    note_event_other_off = 4,  // any other note-off
};

using note_event_list = midi::midi_message_list;

inline void push_note_event(note_event_list& events, note_event_kind kind, int32_t frame_offset) {
    events.push_back(midi::midi_message(uint8_t(kind), 0, 0, 0, frame_offset));
}
inline note_event_kind kind_of(const midi::midi_message& event) noexcept { return note_event_kind(event.status()); }

} // namespace dsp::sampler
