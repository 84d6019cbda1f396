// Patch information ("pinf", both versions) on arbitrary bytes, through the raw reader and the
// chunk-stream reader: read or refused with an error, never a byte past the input; what reads
// is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "script/patch_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        patch_info raw;
        const memory::data_ptr exact = fuzz_input::exact_buffer(data, size);
        raw.read_raw(exact->get_data(), size);
        std::string out;
        raw.save(out);
    } catch (const err::exception&) {
    }
    try {
        const patch_info streamed(fuzz_input::chunk_from(data, size));
        std::string out;
        streamed.save(out);
    } catch (const err::exception&) {
    }
    return 0;
}
