// The "voah" reader of the volume envelope settings on arbitrary payloads: read or ignored,
// never a crash; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/chunks/chunk.h"
#include "voice/volume_ahdsr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chunks::mutable_chunk stored(dsp::sampler::volume_ahdsr::chunk_tag);
    if (size) stored.append_data(data, size);
    dsp::sampler::volume_ahdsr settings;
    settings.load_chunk(stored);
    std::vector<uint8_t> out(settings.get_chunk_size());
    settings.save_chunk(out.data(), uint32_t(out.size()));
    return 0;
}
