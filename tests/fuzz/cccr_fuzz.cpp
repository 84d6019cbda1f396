// Custom control records ("cccr") on arbitrary bytes, read as the layer reads them: inside
// its quick-edit chunk "qept". Records are taken or passed over, never a byte past the input;
// what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dsp::sampler::layer_audio layer("fuzz", 0);
    // The fuzzer's bytes follow a valid quick-edit head, so they reach the record reader.
    std::string payload(dsp::sampler::layer_audio::quick_edit_head_size - 8, '\0');
    chunks::write_be32(reinterpret_cast<uint8_t*>(payload.data()), dsp::sampler::layer_audio::quick_edit_version);
    payload.append(reinterpret_cast<const char*>(data), size);
    try {
        layer.read_quick_edit_chunk(chunks::chunk(
            dsp::sampler::layer_audio::quick_edit_tag,
            fuzz_input::exact_buffer(reinterpret_cast<const uint8_t*>(payload.data()), payload.size())));
    } catch (const err::exception&) {
    }
    std::vector<uint8_t> out(layer.get_quick_edit_chunk_size());
    layer.write_quick_edit_chunk(out.data(), out.size());
    return 0;
}
