// A layer's script performance chunk "luap" (with the engine's "luae" inside) on arbitrary
// bytes: read or refused with an error, never a byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    try {
        dsp::sampler::lua_performance performance(fuzz_input::chunk_from(data, size), &layer, {});
        std::string out;
        performance.save_chunk(out);
    } catch (const err::exception&) {
    }
    return 0;
}
