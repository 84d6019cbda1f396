#pragma once
// The arranger's view of the recognised chord types: what the info text shows after the root,
// the tag an imported file's name carries for the type, and the type tried next when a bank has
// no pattern for one (0 ends the chain). Indexed by the chord-type ids of chord recognition.
#include <cstdint>

namespace dsp::sampler {

inline constexpr int32_t arranger_chord_count = 113;

struct arranger_chord_type {
    const char* display_name;
    const char* file_tag;
    int32_t fallback;
};

// The entry of a type id; id 0 ("N/A") for anything outside 0..112.
const arranger_chord_type& arranger_chord(int32_t type) noexcept;
// "C", "C#", ... "B" for a pitch class (taken in 0..11).
const char* arranger_root_name(int32_t pitch_class) noexcept;
// x mod 12 in 0..11, also for negative x.
inline constexpr int32_t pitch_class_of(int32_t x) noexcept { return ((x % 12) + 12) % 12; }

} // namespace dsp::sampler
