// A performance script's text, whatever it holds, loaded and run under the sandbox with every
// callback a layer and its editor use: prepare_voice, note_on, an editor statement (the same
// text again, on the editor's thread), path queries, a save and a housekeeping pass. It works
// or fails cleanly within its budget: no crash, no hang, no leak, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/layer_audio.h"
#include "engine/lua_performance_engine.h"
#include "fuzz_input.h"
#include "voice/voice_preparation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Budgets a few times shorter than the program's, so that an input runs in milliseconds.
    corvath::lua::set_limits({50000, 0.005}, {500000, 0.05});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    const std::string text = fuzz_input::as_text(data, size);
    auto* engine = new dsp::sampler::lua_performance_engine(&layer, {}, text, {"fuzz", "fuzz.guid", "1.0"});
    engine->add_reference();
    for (int note = 0; note < 2; ++note) {
        dsp::sampler::voice_preparation_ptr prep(
            new dsp::sampler::voice_preparation(nullptr, 0, false, 0, 0, 1.0f, 0.0f, 1.0f, 60 + note));
        engine->note_on(int8_t(60 + note), 100);
        engine->prepare_voice(*prep);
    }
    engine->do_string(text);
    engine->get_text("dsp_state/1");
    engine->get_flag("dsp_state/a/b");
    std::string out;
    engine->save_chunk(out);
    dsp::sampler::lua_performance_engine::housekeeping();
    engine->release();
    return 0;
}
