#pragma once
// The timed loop of the voice benchmarks: a list of voices rendered into one stereo pair, block
// after block, the first replacing and the rest adding, as a layer's section renders them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/buffers.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "voice/voice.h"

namespace bench_voices {

inline void render_blocks(benchmark::State& state, const std::vector<std::unique_ptr<dsp::sampler::voice>>& list,
                          uint32_t block) {
    dsp::sampler::render_buffers ctx(block);
    memory::buffers<float> out(block, 2);
    const dsp::sampler::audio_channel_info stereo(1);
    for (auto _ : state) {
        list.front()->render_replacing(out.channels(), block, stereo, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
        for (std::size_t v = 1; v < list.size(); ++v)
            list[v]->render(out.channels(), block, stereo, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    for (const auto& v : list)
        if (!v->is_alive()) state.SkipWithError("a voice ended");
}

} // namespace bench_voices
