// The 'dfxm' readers of the dynamics effects (types 4, 11, 12, 13, 14 and 15) on arbitrary
// payloads; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {4, 11, 12, 13, 14, 15};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
