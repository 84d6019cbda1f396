// The 'dfxm' readers of the surround effects (types 48, 52, 53, 54) and of the VST slot (57, no
// plug-in list: its plug-in is never found, its FXB bytes are kept) on arbitrary payloads:
// the first byte picks the type, the rest is the chunk after its tag and size word with the
// type id put in place. Refused or read, never a crash; what reads saves, loads into a module
// of its type and processes blocks in a layout taken from the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static constexpr int32_t types[] = {48, 52, 53, 54, 57};
    constexpr uint8_t type_count = sizeof(types) / sizeof(types[0]);
    const int32_t type = types[data[0] % type_count];
    std::vector<uint8_t> payload(data + 1, data + size);
    if (payload.size() >= 8) chunks::write_be32(payload.data() + 4, uint32_t(type));
    chunks::mutable_chunk stored(dsp::sampler::dfxm_tag);
    if (!payload.empty()) stored.append_data(payload.data(), payload.size());

    std::unique_ptr<dsp::sampler::dsp_fx_module> m = dsp::sampler::create_fx_module(stored, {});
    if (!m) return 0;
    std::vector<uint8_t> saved(m->get_chunk_size());
    if (!m->save_chunk(saved.data(), uint32_t(saved.size()))) return 0;
    m->load_chunk(stored);

    // Layouts 0..84 and the rate from the selector byte.
    const int32_t layout = (data[0] / type_count) % dsp::sampler::audio_channel_info::layout_count;
    const dsp::sampler::audio_channel_info info(layout);
    dsp::sampler::render_buffers ctx(64);
    std::vector<std::vector<float>> buffers(32, std::vector<float>(64, 0.25f));
    buffers[0][7] = 1e30f;
    float* channels[32];
    for (int c = 0; c < 32; ++c) channels[c] = buffers[c].data();
    m->set_channel_info(info);
    m->set_sample_rate(float(1 + data[0] * 400));
    for (int block = 0; block < 3; ++block) m->process_replacing(channels, 64, ctx);
    m->process_bypassed(64, ctx);
    m->reset();
    return 0;
}
