// The "smpl" reader of the zone sample part on arbitrary payloads: refused with an error or
// read whole, never a crash; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/chunks/chunk.h"
#include "base/err/exception.h"
#include "voice/zone_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chunks::mutable_chunk stored(dsp::sampler::zone_sample::chunk_tag);
    if (size) stored.append_data(data, size);
    try {
        const auto part = dsp::sampler::zone_sample::load_chunk(stored, nullptr);
        std::string out;
        part->write_chunk(out);
    } catch (const err::exception&) {
    }
    return 0;
}
