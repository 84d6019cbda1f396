// Effect chunks: one module ('dfxm', through its type's factory or as a placeholder kept byte
// for byte) and a whole chain ('mfxc'), each read and written back.
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"

using namespace dsp::sampler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    try {
        if (auto module = create_fx_module(chunk, fx_load_context{}))
            fuzz_input::written(module->get_chunk_size(), [&](void* b, uint32_t n) { return module->save_chunk(b, n); });
        dsp_fx_chain chain;
        chain.load_chunk(chunk, fx_load_context{});
        fuzz_input::written(chain.get_chunk_size(), [&](void* b, uint32_t n) { return chain.save_chunk(b, n); });
    } catch (const err::exception&) {
    }
    return 0;
}
