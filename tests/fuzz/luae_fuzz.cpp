// A performance script engine's chunk "luae" on arbitrary bytes: read or refused with an
// error, never a byte past the input; the script it carries runs sandboxed, under the call
// budget and the capped allocator, and what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance_engine.h"
#include "fuzz_input.h"
#include "voice/voice_preparation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    try {
        auto* engine = new dsp::sampler::lua_performance_engine(fuzz_input::chunk_from(data, size), &layer, {});
        engine->add_reference();
        dsp::sampler::voice_preparation_ptr prep(new dsp::sampler::voice_preparation(nullptr, 0, false, 0, 0, 1.0f, 0.0f, 1.0f, 60));
        engine->prepare_voice(*prep);
        engine->note_on(60, 100);
        std::string out;
        engine->save_chunk(out);
        engine->release();
    } catch (const err::exception&) {
    }
    return 0;
}
