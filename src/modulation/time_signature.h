#pragma once
// A musical time signature as regions, files and the metronome keep it: two signed bytes,
// numerator then denominator.
#include <cstdint>

namespace midi {

struct time_signature {
    int8_t numerator = 4;
    int8_t denominator = 4;

    // Clamps to 2..32 and raises to the next power of two (a power of two stays); returns
    // what was stored. The numerator is not touched.
    int8_t set_denominator(int8_t value) noexcept;
};

} // namespace midi
