// The Standard MIDI File importer on arbitrary bytes: never past the data, never a division
// by zero, every loop advancing; the file's own timing bounded and its bars counted.
#include <cstddef>
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/midi_file_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const memory::data_ptr bytes = fuzz_input::exact_buffer(data, size);
    midi::midi_region region;
    midi_file_importer::file_timing timing;
    try {
        midi_file_importer::import(bytes->get_data(), size, region, SIZE_MAX, &timing);
    } catch (const err::exception&) {
    }
    // Events from a file of n bytes: each takes at least two of them.
    if (region.get_events().size() > size / 2 + 1) __builtin_trap();
    if (timing.meters.size() > midi_file_importer::file_timing::max_meters || timing.end < 0) __builtin_trap();
    if (midi_file_importer::count_bars(timing, region.resolution) < 0) __builtin_trap();
    (void)region.get_bar_rounded_end();
    return 0;
}
