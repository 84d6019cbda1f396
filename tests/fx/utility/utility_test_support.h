#pragma once
// Helpers for the utility effect tests: blocks of constant or generated samples, run through a
// module block by block at a chosen channel configuration.
#include <cstdint>
#include <functional>
#include <vector>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/filter_test_support.h"

namespace utility_test {

using channels = std::vector<std::vector<float>>;

inline channels constant(uint32_t count, std::size_t frames, float value) {
    return channels(count, std::vector<float>(frames, value));
}

// Channel c, frame i: f(c, i).
inline channels generated(uint32_t count, std::size_t frames, const std::function<float(uint32_t, std::size_t)>& f) {
    channels x(count, std::vector<float>(frames));
    for (uint32_t c = 0; c < count; ++c)
        for (std::size_t i = 0; i < frames; ++i) x[c][i] = f(c, i);
    return x;
}

// A small reproducible noise in -1..1.
inline channels noise(uint32_t count, std::size_t frames, uint32_t seed = 1) {
    uint32_t s = seed;
    return generated(count, frames, [&s](uint32_t, std::size_t) {
        s = s * 1664525u + 1013904223u;
        return float(int32_t(s)) * (1.0f / 2147483648.0f);
    });
}

// Runs the channels through the module in blocks, in place, with a scratch sized for the block.
inline void run(dsp::sampler::dsp_fx_module& m, channels& x, uint32_t block) {
    dsp::sampler::render_buffers ctx(block);
    filter_test::run(m, x, block, ctx);
}

} // namespace utility_test
