#pragma once
// Reads a Standard MIDI File held in memory into a region: the channel events of every track
// (formats 0, 1 and 2 alike) at the region's resolution, the last tempo and time signature
// found, and an end tick on a whole bar. Hostile bytes end a track or the file with an error;
// nothing is read past the data and every step advances.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modulation/midi_region.h"

namespace midi_file_importer {

// What a file says of its own time, at the region's resolution: every time signature with its
// tick, in the order read (at most max_meters), and the tick its longest track ends at.
struct file_timing {
    static constexpr std::size_t max_meters = 4096;
    struct meter {
        int32_t tick = 0;
        int32_t numerator = 4;
        int32_t denominator = 4; // 2 to the power the file gives; 0 for a power outside 0..7
    };
    std::vector<meter> meters;
    int32_t end = 0;
};

// Adds the file's events to the region (normally fresh, at resolution 960); the file's own
// timing goes to timing when given. Throws err::runtime_error "midi_file_importer::import()
// file not valid!" for a missing header or track chunk, a division of 0 or ticks beyond 32
// bits, and err::overflow_error for a file of more than max_messages channel messages; events
// read before stay. Empty bytes leave the region as it is.
void import(const uint8_t* bytes, std::size_t size, midi::midi_region& region,
            std::size_t max_messages = SIZE_MAX, file_timing* timing = nullptr);
inline void import(const std::string& bytes, midi::midi_region& region, std::size_t max_messages = SIZE_MAX,
                   file_timing* timing = nullptr) {
    import(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), region, max_messages, timing);
}

// The bars from tick 0 to the timing's end, each counted when it starts before the end: in
// 4/4 up to the first time signature, then in each signature from its tick on (a signature
// starts a bar; of several at one tick the last read counts; one of no beats or of a power
// outside 0..7 is passed over). 0 for a resolution below 1.
int32_t count_bars(const file_timing& timing, int32_t resolution);

} // namespace midi_file_importer
