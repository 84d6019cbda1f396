// The tuning chunk "turc" on arbitrary bytes: refused with an error or read whole, never a
// byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "voice/tuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tuning scale(fuzz_input::chunk_from(data, size));
        std::vector<uint8_t> out(scale.chunk_size());
        scale.write_chunk(out.data(), uint32_t(out.size()));
    } catch (const err::exception&) {
    }
    return 0;
}
