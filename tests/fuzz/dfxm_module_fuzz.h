#pragma once
// The body of the 'dfxm' fuzz targets of one effect family: the first byte picks one of the
// family's types, the rest is the chunk after its tag and size word with the type id put in
// place. Refused or read, never a crash; what reads saves, loads into a module of its type
// and processes blocks at a rate taken from the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"

namespace fuzz {

inline int fuzz_dfxm_family(const uint8_t* data, size_t size, std::span<const int32_t> types) {
    if (size < 1 || types.empty()) return 0;
    const int32_t type = types[data[0] % types.size()];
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

    // Rates from 1 Hz up, so that look-aheads and times of no frames are reached too.
    const float rate = float(1 + (data[0] / types.size()) * 4000);
    dsp::sampler::render_buffers ctx(64);
    std::vector<float> left(64, 0.25f), right(64, -3.0f);
    left[7] = 1e30f;
    float* channels[2] = {left.data(), right.data()};
    m->set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(2));
    m->set_sample_rate(rate);
    for (int block = 0; block < 3; ++block) m->process_replacing(channels, 64, ctx);
    m->process_bypassed(64, ctx);
    m->reset();
    return 0;
}

} // namespace fuzz
