// A voice's modulator of a controller (a bend, a mod wheel) over blocks of 256 frames, in ns
// per frame, by the caller's protocol: the status, then the replacing form or the constant and
// a skip. A source that holds still most of the time, one that a new value moves every eight
// blocks (ramping over 2048 frames, as the layer's controllers do), one moved in every block;
// with a straight mapping and with a curved one. And a bend's vibrato as a voice's pitch takes
// it (the exp form on the voice's own ratio): a value every 5 ms, each ramped over 5 ms, in
// host blocks of 64, 128 and 256 frames, the voice started 13 frames into a block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/external_value_modifiers.h"

namespace {

using dsp::modifier::external_linear_value_modifier;
using dsp::modifier::external_mod_source;
using dsp::modifier::external_source_ptr;
using dsp::modifier::linear_mapping;
using dsp::sampler::render_buffers;

constexpr uint32_t block = 256;

void controller_blocks(benchmark::State& state, uint32_t every, float curve) {
    external_source_ptr source(new external_mod_source(2048, false, 0.0f));
    source->reset(0.25f);
    external_linear_value_modifier m(source, linear_mapping{1.0f, 0.0f, curve});
    render_buffers ctx(block);
    std::vector<float> buf(block);
    uint64_t n = 0;
    float value = 0.25f;
    for (auto _ : state) {
        // The layer's block: the source's points, then the voices read them.
        source->begin_block();
        if (every != 0 && n % every == 0) source->set_value(int32_t(n % 200), value = 1.0f - value);
        source->end_block(int32_t(block));
        if (m.get_value_status(block) == dsp::modifier::status_dynamic) {
            m.process_replacing_multiply(buf.data(), block, ctx, 1.0f);
        } else {
            const float v = m.get_value();
            m.skip(block, ctx);
            for (uint32_t i = 0; i < block; ++i) buf[i] = v;
        }
        benchmark::DoNotOptimize(buf.data());
        ++n;
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void held_source(benchmark::State& state) { controller_blocks(state, 0, 0.0f); }
BENCHMARK(held_source);
void moved_every_eighth_block(benchmark::State& state) { controller_blocks(state, 8, 0.0f); }
BENCHMARK(moved_every_eighth_block);
void moved_every_block(benchmark::State& state) { controller_blocks(state, 1, 0.0f); }
BENCHMARK(moved_every_block);
void moved_every_eighth_block_curved(benchmark::State& state) { controller_blocks(state, 8, -0.5f); }
BENCHMARK(moved_every_eighth_block_curved);

void bend_vibrato(benchmark::State& state) {
    const auto frames = uint32_t(state.range(0));
    external_source_ptr source(new external_mod_source(220, false, 0.0f));
    source->reset(0.0f);
    external_linear_value_modifier m(source, linear_mapping{0.0289f, -0.0289f, 0.0f});
    render_buffers ctx(frames);
    std::vector<float> buf(frames);
    uint64_t at = 0, next_value = 0, done = 0;
    // The voice's first block: it starts 13 frames into the host's.
    uint32_t n = frames - 13;
    for (auto _ : state) {
        source->begin_block();
        for (; next_value < at + n; next_value += 220)
            source->set_value(int32_t(next_value - at), 0.5f + 0.5f * float(std::sin(6.2831853 * 5.0 * double(next_value) / 44100.0)));
        source->end_block(int32_t(n));
        if (m.get_value_status(n) == dsp::modifier::status_dynamic) {
            m.process_replacing_multiply_exp(buf.data(), n, ctx, 1.0594631f);
        } else {
            std::fill(buf.begin(), buf.begin() + n, 1.0594631f * std::exp(m.get_value()));
            m.skip(n, ctx);
        }
        benchmark::DoNotOptimize(buf.data());
        at += n;
        done += n;
        n = frames;
    }
    state.SetItemsProcessed(int64_t(done));
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(bend_vibrato)->Arg(64)->Arg(128)->Arg(256);

} // namespace
