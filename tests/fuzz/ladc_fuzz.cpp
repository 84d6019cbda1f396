// A layer's controller-value chunk "ladc" on arbitrary bytes: read or refused with an error,
// never a byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    try {
        layer.read_controller_values(fuzz_input::chunk_from(data, size));
    } catch (const err::exception&) {
    }
    std::vector<uint8_t> out(dsp::sampler::layer_audio::ladc_size);
    layer.write_controller_values(out.data(), out.size());
    layer.reset_all_controllers(0);
    return 0;
}
