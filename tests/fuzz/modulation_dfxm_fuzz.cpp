// The 'dfxm' readers of the auto filter, noise reduction, metalizer, chromatic tuner, spread
// (with the assignment lists older states carry), tremolo, vibrato, wah wah, ring modulator,
// rotary, analog clipper, chorus, flanger and phaser (types 58 to 65, 19, 21, 16, 17, 18 and 20)
// on arbitrary payloads; see dfxm_module_fuzz.h.
#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {58, 59, 60, 61, 62, 63, 64, 65, 19, 21, 16, 17, 18, 20};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
