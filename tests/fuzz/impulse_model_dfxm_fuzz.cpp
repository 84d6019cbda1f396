// The 'dfxm' readers of the impulse-model effects (cabinet 46, mic 47, bass preamp 50) and of
// hd-drp (55) on arbitrary payloads: the first byte picks the type, the rest is the chunk after
// its tag and size word with the type id put in place. Without pools or file access nothing is
// loaded: the URL, set name, picture and preset lengths and the sub-chunk walk are what is read.
#include <cstddef>
#include <cstdint>

#include "dfxm_module_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {46, 47, 50, 55};
    return fuzz::fuzz_dfxm_family(data, size, types);
}
