// The "mxer" mixer reader on arbitrary bytes: its header, the "mcgc" groups with their "mgci"
// records and every "chnl" channel chunk; the first byte also picks the surround reader
// ("srcf") on the rest. What reads is written back and played for a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/chunks/chunk.h"
#include "base/err/exception.h"
#include "engine/mixer/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    dsp::mixer::mixer m(1, 2, true, 0);
    try {
        if (data[0] == 's') {
            m.read_surround_chunk(data + 1, size - 1);
        } else {
            chunks::mutable_chunk stored(chunks::make_tag("mxer"));
            if (size > 1) stored.append_data(data + 1, size - 1);
            m.read_chunk(stored.get_data(), dsp::sampler::fx_load_context{});
        }
        m.rebuild_outputs();
        m.set_block_size(64);
        std::vector<float> host(5 * 64);
        float* outputs[5] = {&host[0], &host[64], &host[128], &host[192], &host[256]};
        m.begin_block(outputs);
        m.process(64);
        std::vector<uint8_t> back(m.get_chunk_size());
        m.write_chunk(back.data(), uint32_t(back.size()));
    } catch (const err::exception&) {
    }
    return 0;
}
