// A layer's legato list block "ltlc" on arbitrary bytes: read, partly read or refused with an
// error, never a byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "voice/legato.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dsp::sampler::legato_list list;
    try {
        list.append_raw(fuzz_input::chunk_from(data, size));
    } catch (const err::exception&) {
    }
    std::vector<uint8_t> out(list.raw_size());
    list.write_raw(out.data(), out.size());
    return 0;
}
