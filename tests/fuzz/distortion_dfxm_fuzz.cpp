// The 'dfxm' readers of the lofi, dual distortion, tube distortion and bit reduction (types
// 2, 3, 22 and 33) on arbitrary payloads; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {2, 3, 22, 33};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
