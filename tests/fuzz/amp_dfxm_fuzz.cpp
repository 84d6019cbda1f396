// The 'dfxm' readers of the amplifier models (types 66 to 72) on arbitrary payloads: the
// first byte picks the type, the rest is the chunk after its tag and size word with the type
// id put in place. Refused or read, never a crash; what reads saves, loads into a module of
// its type and processes a block.
#include <cstddef>
#include <cstdint>

#include "typed_dfxm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {66, 67, 68, 69, 70, 71, 72};
    fuzz_input::typed_dfxm_run run;
    fuzz_input::run_typed_dfxm(data, size, types, run);
    return 0;
}
