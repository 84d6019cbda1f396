// The 'dfxm' readers of the Saro delay, doubler, delay, filter delay, echo and sample delay
// (types 42, 40, 23, 24, 25 and 26) on arbitrary payloads; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {42, 40, 23, 24, 25, 26};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
