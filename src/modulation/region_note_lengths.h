#pragma once
// The note lengths that regions read for their grid and delay, by index into the tempo-sync
// note-length table shared with the LFO module (39 entries, 0..38).
#include <cstdint>

namespace midi {

// Beats of the shared note-length table's entry; 0 for an index outside the table.
double region_note_length_beats(int32_t index) noexcept;

} // namespace midi
