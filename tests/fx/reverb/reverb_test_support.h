#pragma once
// Helpers for the reverb tests: modules prepared at a rate and a channel count, run block by
// block in place over impulses and generated signals.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"

namespace reverb_test {

using samples = std::vector<float>;

inline void prepare(dsp::sampler::dsp_fx_module& m, float rate, int32_t channels) {
    m.set_sample_rate(rate);
    using dsp::sampler::audio_channel_info;
    // Past nine channels only the generic layouts ("n channels") have them.
    m.set_channel_info(channels <= 9 ? audio_channel_info::from_channel_count(channels)
                                     : audio_channel_info(audio_channel_info::first_generic_layout - 1 + channels));
}

// Runs channels through m in blocks, in place.
inline void run(dsp::sampler::dsp_fx_module& m, std::vector<samples>& channels, uint32_t block = 256) {
    dsp::sampler::render_buffers ctx(block);
    const std::size_t n = channels.empty() ? 0 : channels[0].size();
    std::vector<float*> p(channels.size());
    for (std::size_t at = 0; at < n; at += block) {
        const auto len = uint32_t(std::min<std::size_t>(block, n - at));
        for (std::size_t c = 0; c < channels.size(); ++c) p[c] = channels[c].data() + at;
        m.process_replacing(p.data(), len, ctx);
    }
}

// count channels of n frames, silent but for a unit impulse at frame 0 of channel `on`.
inline std::vector<samples> impulse(std::size_t count, std::size_t n, std::size_t on, float value = 1.0f) {
    std::vector<samples> x(count, samples(n, 0.0f));
    x[on][0] = value;
    return x;
}

// count channels of deterministic noise in -peak..peak, each channel its own.
inline std::vector<samples> noise(std::size_t count, std::size_t n, float peak = 0.5f) {
    std::vector<samples> x(count, samples(n));
    uint32_t s = 12345;
    for (auto& c : x)
        for (float& v : c) {
            s = s * 1664525u + 1013904223u;
            v = peak * (float(s >> 8) / 8388608.0f - 1.0f);
        }
    return x;
}

// The first frame whose magnitude exceeds threshold, or x.size().
inline std::size_t first_above(const samples& x, float threshold) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] > threshold || x[i] < -threshold) return i;
    return x.size();
}

} // namespace reverb_test
