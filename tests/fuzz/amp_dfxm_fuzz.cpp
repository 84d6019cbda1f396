// The 'dfxm' readers of the amplifier models (types 66 to 72) on arbitrary payloads: the
// first byte picks the type, the rest is the chunk after its tag and size word with the type
// id put in place. Refused or read, never a crash; what reads saves, loads into a module of
// its type and processes a block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t type = 66 + data[0] % 7;
    std::vector<uint8_t> payload(data + 1, data + size);
    // The type id word sits 12 bytes into the whole chunk, 4 into the payload.
    if (payload.size() >= 8) chunks::write_be32(payload.data() + 4, uint32_t(type));
    chunks::mutable_chunk stored(dsp::sampler::dfxm_tag);
    if (!payload.empty()) stored.append_data(payload.data(), payload.size());

    std::unique_ptr<dsp::sampler::dsp_fx_module> m = dsp::sampler::create_fx_module(stored, {});
    if (!m) return 0;
    std::vector<uint8_t> saved(m->get_chunk_size());
    if (!m->save_chunk(saved.data(), uint32_t(saved.size()))) return 0;
    m->load_chunk(stored);

    dsp::sampler::render_buffers ctx(64);
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    m->set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(2));
    m->set_sample_rate(44100);
    m->process_replacing(channels, 64, ctx);
    return 0;
}
