#pragma once
// Helpers of the rotary, chorus, flanger and phaser tests: blocks run under a chosen layout,
// and the loudest sample of a run.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/dynamics/dynamics_test_support.h"

namespace modulation_test {

using dynamics_test::samples;

// Runs the channels through m under a layout id (the count is the channels'), in place.
inline void run_layout(dsp::sampler::dsp_fx_module& m, std::vector<samples>& x, int32_t layout,
                       uint32_t block = 256) {
    m.set_channel_info(dsp::sampler::audio_channel_info(layout, int32_t(x.size())));
    dsp::sampler::render_buffers ctx(block);
    std::vector<float*> p(x.size());
    for (std::size_t at = 0; at < x[0].size(); at += block) {
        const auto n = uint32_t(std::min<std::size_t>(block, x[0].size() - at));
        for (std::size_t c = 0; c < x.size(); ++c) p[c] = x[c].data() + at;
        m.process_replacing(p.data(), n, ctx);
    }
}

inline float peak_of(const std::vector<samples>& x) {
    float peak = 0.0f;
    for (const samples& c : x)
        for (float v : c) peak = std::max(peak, std::fabs(v));
    return peak;
}

} // namespace modulation_test
