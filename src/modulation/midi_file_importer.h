#pragma once
// Reads a Standard MIDI File held in memory into a region: the channel events of every track
// (formats 0, 1 and 2 alike) at the region's resolution, the last tempo and time signature
// found, and an end tick on a whole bar. Hostile bytes end a track or the file with an error;
// nothing is read past the data and every step advances.
#include <cstddef>
#include <cstdint>
#include <string>

#include "modulation/midi_region.h"

namespace midi_file_importer {

// Adds the file's events to the region (normally fresh, at resolution 960). Throws
// err::runtime_error "midi_file_importer::import() file not valid!" for a missing header or
// track chunk, a division of 0 or ticks beyond 32 bits, and err::overflow_error for a file of
// more than max_messages channel messages; events read before stay. Empty bytes leave the
// region as it is.
void import(const uint8_t* bytes, std::size_t size, midi::midi_region& region,
            std::size_t max_messages = SIZE_MAX);
inline void import(const std::string& bytes, midi::midi_region& region, std::size_t max_messages = SIZE_MAX) {
    import(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), region, max_messages);
}

} // namespace midi_file_importer
