// The legato definition's raw "lgto" record on arbitrary bytes: refused with an error or read
// whole, never a byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "base/memory/data.h"
#include "fuzz_input.h"
#include "voice/legato.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const memory::data_ptr bytes = fuzz_input::exact_buffer(data, size);
    try {
        const dsp::sampler::legato definition(bytes->get_data(), size);
        std::vector<uint8_t> out(dsp::sampler::legato::raw_size);
        definition.write_raw(out.data(), out.size());
    } catch (const err::exception&) {
    }
    return 0;
}
