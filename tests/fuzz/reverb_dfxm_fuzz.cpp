// The 'dfxm' readers of the Saro reverb one, the reverb and the reverb two (types 43, 31 and
// 30) on arbitrary payloads; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {43, 31, 30};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
