// The rack menu's locator of the module list inside copied or preset rack bytes ("mmco"): the
// part it answers must lie inside the bytes, and the module list found there is read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/dsp_module_list.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"

using namespace dsp::sampler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto part = modulation_copy::locate_module_list(std::span<const uint8_t>(data, size));
    if (!part) return 0;
    if (part->offset > size || part->size > size - part->offset || part->size < 8) std::abort();
    media_synchronization clock;
    try {
        dsp_module_list modules;
        modules.read_chunk(fuzz_input::chunk_from(data + part->offset, part->size), &clock);
    } catch (const err::exception&) {
    }
    return 0;
}
