#pragma once
// Note names as the import dialogs, file names and settings write them: "C3" is note 60,
// "C-2" note 0, a sharp is "#", "H" is another name for "B".
#include <cstdint>
#include <string>

namespace midi {

// The MIDI note 0..127 of a note name such as "C#3" or "A-1", or of a plain number; -1 for
// anything else or a value outside 0..127. A name without octave gives its pitch class.
int32_t note_from_name(const std::string& text) noexcept;
// "C3" for 60, "C#-1" for 13; empty for a note outside 0..127.
std::string note_to_name(int32_t note);

} // namespace midi
