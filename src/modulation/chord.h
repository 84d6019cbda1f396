#pragma once
// Chord recognition of held notes: a fixed decision table over the intervals above the lowest
// held note gives a chord-type id (0 none, 1..112), the root among the held notes and a flag
// (2 for the minor forms, 1 otherwise). Runs on the audio thread: no allocation, a bounded walk.
#include <cstdint>

#include "modulation/note_list.h"

namespace midi {

struct chord {
    int32_t type = 0;
    int32_t root = -1;
    int32_t flag = 1;
};

// Only the note of each entry counts, whatever holds it; a note present twice counts once.
chord classify_chord(const note_list& notes) noexcept;
// The same over plain note numbers.
chord classify_chord(const uint8_t* notes, std::size_t count) noexcept;

} // namespace midi
