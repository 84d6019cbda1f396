// The 'dfxm' readers of the utility effects (volume, level meters, phase invert, panoramas,
// positioner, Saro volume, reference tone) on arbitrary payloads: the first byte picks the
// type, the rest is the chunk after its tag and size word with the type id put in place.
// Refused or read, never a crash; what reads saves, loads into a module of its type, takes
// its stored values back as parameters and processes blocks in stereo, mono and bypassed.
#include <cstddef>
#include <cstdint>

#include "typed_dfxm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t types[] = {27, 28, 29, 32, 35, 37, 41, 51, 56};
    fuzz_input::typed_dfxm_run run;
    fuzz_input::run_typed_dfxm(data, size, types, run);
    if (!run.module) return 0;
    dsp::sampler::dsp_fx_module& m = *run.module;
    for (int32_t i = 0; i < m.get_parameter_count(); ++i) m.set_parameter(i, m.get_parameter(i));
    run.process();
    m.set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(1));
    run.process();
    m.process_bypassed(64, run.ctx);
    return 0;
}
