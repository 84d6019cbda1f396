#pragma once
// The common body of the fuzz targets of effect families: the first byte picks one of the
// family's type ids, the rest is a 'dfxm' chunk after its tag and size word with that type id
// put in place. What the factory reads is saved, loaded into itself and run for a block.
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

namespace fuzz_input {

struct typed_dfxm_run {
    std::unique_ptr<dsp::sampler::dsp_fx_module> module; // null when the chunk was refused
    dsp::sampler::render_buffers ctx{64};
    std::vector<float> left = std::vector<float>(64, 0.25f);
    std::vector<float> right = std::vector<float>(64, -0.25f);
    float* channels[2] = {left.data(), right.data()};

    void process() { module->process_replacing(channels, 64, ctx); }
};

template <std::size_t N>
inline void run_typed_dfxm(const uint8_t* data, std::size_t size, const int32_t (&types)[N], typed_dfxm_run& run) {
    if (size < 1) return;
    const int32_t type = types[data[0] % N];
    std::vector<uint8_t> payload(data + 1, data + size);
    // The type id word sits 12 bytes into the whole chunk, 4 into the payload.
    if (payload.size() >= 8) chunks::write_be32(payload.data() + 4, uint32_t(type));
    chunks::mutable_chunk stored(dsp::sampler::dfxm_tag);
    if (!payload.empty()) stored.append_data(payload.data(), payload.size());

    std::unique_ptr<dsp::sampler::dsp_fx_module> m = dsp::sampler::create_fx_module(stored, {});
    if (!m) return;
    std::vector<uint8_t> saved(m->get_chunk_size());
    if (!m->save_chunk(saved.data(), uint32_t(saved.size()))) return;
    m->load_chunk(stored);
    m->set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(2));
    m->set_sample_rate(44100);
    run.module = std::move(m);
    run.process();
}

} // namespace fuzz_input
