// A voice's flexible envelope without children over blocks of 256 frames beside the bare
// envelope segment rendering the same curve, in ns per frame; compare the pair of one run.
// The envelope adds the caller protocol (status, then a process operation), the release
// check and its segment walk over the module's published markers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_segment.h"
#include "modulation/dsp_modifier.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/flexible_env_mod.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulator_pools.h"

namespace {

using dsp::modifier::dsp_flexible_env_mod;
using dsp::modifier::value_marker;
using dsp::modifier::value_markers;
using dsp::sampler::render_buffers;

constexpr uint32_t block = 256;
constexpr float rate = 44100.0f;

void per_frame(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One curved segment of 99 s: every block is curved.
value_markers long_curve() {
    value_markers m = dsp::sampler::flexible_ahdsr_dsp_module::empty_markers();
    m.insert(value_marker(0.0, 0.0f, 0, 0.0f, dsp::modifier::marker_main | dsp::modifier::marker_fixed));
    m.insert(value_marker(99000.0, 1.0f, 0, 50.0f, dsp::modifier::marker_main));
    return m;
}

void segment_block(benchmark::State& state) {
    std::vector<float> buf(block);
    const dsp::ahdsr_segment segment(uint64_t(99.0 * rate), 0.0f, 1.0f, 0.5f);
    uint64_t index = 0;
    for (auto _ : state) {
        if (segment.get_length() - index < block) index = 0;
        index += segment.process_replacing_multiply(buf.data(), index, block, 1.0f);
        benchmark::DoNotOptimize(buf.data());
    }
    per_frame(state);
}
BENCHMARK(segment_block);

void flexible_env_mod_block(benchmark::State& state) {
    dsp::modifier::reserve_modulator_pools(4);
    render_buffers ctx(block);
    std::vector<float> buf(block);
    media_synchronization clock;
    dsp::sampler::dsp_modifier assignment;
    dsp::sampler::flexible_ahdsr_dsp_module module("FLEX", 1, 0, long_curve(), 0, &clock);
    module.set_sample_rate(rate);
    auto env = std::make_unique<dsp_flexible_env_mod>(0, assignment, module, &clock, 0.0f, 1.0f);
    for (auto _ : state) {
        if (!env->is_running()) env = std::make_unique<dsp_flexible_env_mod>(0, assignment, module, &clock, 0.0f, 1.0f);
        module.begin_block();
        if (env->get_value_status(block) == dsp::modifier::status_dynamic) {
            env->process_replacing_multiply(buf.data(), block, ctx, 1.0f);
        } else {
            const float v = env->get_value();
            env->skip(block, ctx);
            for (uint32_t i = 0; i < block; ++i) buf[i] = v;
        }
        module.end_block(int32_t(block));
        benchmark::DoNotOptimize(buf.data());
    }
    per_frame(state);
}
BENCHMARK(flexible_env_mod_block);

} // namespace
