// The 'dfxm' readers of the calibration and the metronome (types 44 and 45) on arbitrary
// payloads; see dfxm_module_fuzz.h. Without audio pools they load no sample data: the chunk
// values (channel, source, time signature, tempo, volumes, mode) are what is read here.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {44, 45};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
