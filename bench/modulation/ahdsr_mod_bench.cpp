// A voice's AHDSR envelope over a block of 256 frames beside a plain ramp_mod over the same
// block, in ns per frame; compare the pairs of one run. Both render curved segments; the
// envelope adds its stage walk, the release event and, in the last case, the construction and
// end of a whole voice every 64 blocks.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/modulator_pools.h"
#include "modulation/ramp_mod.h"

namespace {

using dsp::modifier::ahdsr_mod;
using dsp::modifier::envelope_shape;
using dsp::modifier::ramp_mod;
using dsp::modifier::value_modifier;
using dsp::sampler::render_buffers;

constexpr uint32_t block = 256;

void per_frame(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block by the caller protocol: the status, then the replacing form or a constant.
void one_block(value_modifier& m, float* buf, render_buffers& ctx) {
    if (m.get_value_status(block) == dsp::modifier::status_dynamic) {
        m.process_replacing_multiply(buf, block, ctx, 1.0f);
    } else {
        const float v = m.get_value();
        m.skip(block, ctx);
        for (uint32_t i = 0; i < block; ++i) buf[i] = v;
    }
}

// A segment that never ends: every block is curved.
constexpr uint64_t endless = uint64_t(1) << 40;

void ramp_mod_block(benchmark::State& state) {
    render_buffers ctx(block);
    std::vector<float> buf(block);
    ramp_mod ramp(endless, 0.5f, 0.0f, 1.0f);
    for (auto _ : state) {
        one_block(ramp, buf.data(), ctx);
        benchmark::DoNotOptimize(buf.data());
    }
    per_frame(state);
}
BENCHMARK(ramp_mod_block);

void ahdsr_mod_attack_block(benchmark::State& state) {
    render_buffers ctx(block);
    std::vector<float> buf(block);
    envelope_shape shape;
    shape.attack = endless;
    shape.attack_curve = 0.5f;
    ahdsr_mod env(shape, 0.0f, 1.0f, 0, 0);
    for (auto _ : state) {
        one_block(env, buf.data(), ctx);
        benchmark::DoNotOptimize(buf.data());
    }
    per_frame(state);
}
BENCHMARK(ahdsr_mod_attack_block);

// Whole voices: 5 ms attack, 100 ms decay to 50 %, note-off after 48 blocks, 200 ms release;
// a new envelope from the pool every 64 blocks.
void ahdsr_mod_voice_life(benchmark::State& state) {
    dsp::modifier::reserve_modulator_pools(16);
    render_buffers ctx(block);
    std::vector<float> buf(block);
    envelope_shape shape;
    shape.attack = 220;
    shape.attack_curve = -0.3f;
    shape.decay = 4410;
    shape.decay_curve = 0.5f;
    shape.sustain_level = 0.5f;
    shape.release = 8820;
    shape.release_curve = 0.5f;
    std::unique_ptr<ahdsr_mod> env;
    int64_t n = 0;
    for (auto _ : state) {
        if (n % 64 == 0) env = std::make_unique<ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0);
        if (n % 64 == 48) env->note_off(100);
        one_block(*env, buf.data(), ctx);
        benchmark::DoNotOptimize(buf.data());
        ++n;
    }
    per_frame(state);
}
BENCHMARK(ahdsr_mod_voice_life);

} // namespace
