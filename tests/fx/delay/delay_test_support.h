#pragma once
// Helpers for the delay tests: modules prepared at a rate and a layout, run block by block over
// impulses and generated signals, and the worker that grows their memories awaited.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/delay/delay_memory.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "modulation/media_synchronization.h"

namespace delay_test {

using dynamics_test::samples;

// The id of the layout with this long name, -1 when none has it.
inline int32_t layout_named(const char* name) {
    using dsp::sampler::audio_channel_info;
    for (int32_t id = 0; id < audio_channel_info::layout_count; ++id)
        if (std::strcmp(audio_channel_info::long_name(id), name) == 0) return id;
    return -1;
}

inline void prepare(dsp::sampler::dsp_fx_module& m, float rate, int32_t layout) {
    m.set_sample_rate(rate);
    m.set_channel_info(dsp::sampler::audio_channel_info(layout));
}

// Runs channels through m in blocks, in place, keeping m's channel configuration; a clock is
// advanced after each block as the project does.
inline void run(dsp::sampler::dsp_fx_module& m, std::vector<samples>& channels, uint32_t block = 256,
                media_synchronization* clock = nullptr) {
    dsp::sampler::render_buffers ctx(block);
    const std::size_t n = channels.empty() ? 0 : channels[0].size();
    std::vector<float*> p(channels.size());
    for (std::size_t at = 0; at < n; at += block) {
        const auto len = uint32_t(std::min<std::size_t>(block, n - at));
        for (std::size_t c = 0; c < channels.size(); ++c) p[c] = channels[c].data() + at;
        m.process_replacing(p.data(), len, ctx);
        if (clock) clock->advance();
    }
}

// count channels of n frames, silent but for a unit impulse at frame 0 of channel `on`.
inline std::vector<samples> impulse(std::size_t count, std::size_t n, std::size_t on) {
    std::vector<samples> x(count, samples(n, 0.0f));
    x[on][0] = 1.0f;
    return x;
}

// The frames of x whose magnitude is above a threshold, with their values.
struct peak {
    std::size_t at;
    float value;
};
inline std::vector<peak> peaks(const samples& x, float threshold = 1e-6f) {
    std::vector<peak> out;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] > threshold || x[i] < -threshold) out.push_back({i, x[i]});
    return out;
}

inline bool worker_done() { return dsp::sampler::wait_for_delay_memory_worker(5000); }

} // namespace delay_test
