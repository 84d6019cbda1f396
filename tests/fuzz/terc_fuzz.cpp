// The "terc" region chunk reader on arbitrary bytes; what loads is written back, reloaded and
// turned into a play list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/region_play_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so any read past the chunk is seen.
    const memory::data_ptr bytes = fuzz_input::exact_buffer(data, size);
    midi::midi_region region;
    try {
        region.load(bytes->get_data(), size);
    } catch (const err::exception&) {
        if (!region.get_events().empty()) __builtin_trap(); // a refused chunk leaves no events
        return 0;
    }
    std::vector<uint8_t> written(region.chunk_size());
    if (!region.write_chunk(written.data(), written.size())) __builtin_trap();
    midi::midi_region again;
    again.load(written.data(), written.size());
    if (again.get_events() != region.get_events()) __builtin_trap();
    auto* list = new midi::region_play_list();
    list->take_reference();
    list->build(region, 7, region.get_grid_length());
    list->release();
    (void)region.get_bar_rounded_end();
    return 0;
}
