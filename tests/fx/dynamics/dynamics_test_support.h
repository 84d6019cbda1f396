#pragma once
// Helpers for the dynamics tests: modules run block by block over generated signals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"

namespace dynamics_test {

using samples = std::vector<float>;

// Runs channels through m in blocks of at most block frames, in place.
inline void run(dsp::sampler::dsp_fx_module& m, std::vector<samples>& channels, uint32_t block = 256) {
    // Counts past nine have no layout of their own; the modules see the count.
    const auto count = int32_t(channels.size());
    m.set_channel_info(dsp::sampler::audio_channel_info(
        dsp::sampler::audio_channel_info::from_channel_count(std::min(count, 9)).get_layout_id(), count));
    dsp::sampler::render_buffers ctx(block);
    const std::size_t n = channels.empty() ? 0 : channels[0].size();
    std::vector<float*> p(channels.size());
    for (std::size_t at = 0; at < n; at += block) {
        const auto len = uint32_t(std::min<std::size_t>(block, n - at));
        for (std::size_t c = 0; c < channels.size(); ++c) p[c] = channels[c].data() + at;
        m.process_replacing(p.data(), len, ctx);
    }
}

// One channel.
inline samples run_mono(dsp::sampler::dsp_fx_module& m, samples x, uint32_t block = 256) {
    std::vector<samples> c{std::move(x)};
    run(m, c, block);
    return c[0];
}

inline samples sine(std::size_t n, double hz, double rate, double amplitude = 1.0) {
    samples x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

// Repeatable white noise in -amplitude..amplitude.
inline samples noise(std::size_t n, double amplitude, uint32_t seed = 1) {
    samples x(n);
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = float(amplitude * double(int32_t(seed)) / 2147483648.0);
    }
    return x;
}

// x delayed by d samples (zeros in front), same length.
inline samples delayed(const samples& x, std::size_t d) {
    samples y(x.size(), 0.0f);
    for (std::size_t i = d; i < x.size(); ++i) y[i] = x[i - d];
    return y;
}

inline double db_gain(double db) { return std::exp2(db / 6.0); }

} // namespace dynamics_test
