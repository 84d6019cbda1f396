// A layer's quick-edit chunk "qept" on arbitrary bytes: read or refused with an error, never
// a byte past the input; what reads is written back within the size it reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dsp::sampler::layer_audio layer("fuzz", 0);
    try {
        layer.read_quick_edit_chunk(fuzz_input::chunk_from(data, size));
    } catch (const err::exception&) {
    }
    std::vector<uint8_t> out(layer.get_quick_edit_chunk_size());
    if (!layer.write_quick_edit_chunk(out.data(), out.size())) __builtin_trap();
    return 0;
}
