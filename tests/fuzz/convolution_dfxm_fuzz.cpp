// The 'dfxm' readers of the convolution reverbs, LE and pro (types 36 and 49), on arbitrary
// payloads: URL lengths, 'strn' walks, layout ids and values; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {36, 49};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
