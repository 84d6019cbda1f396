// The voice render: ns per voice-sample (counter ns_per_voice_sample) and voices one core
// renders in real time at 44.1 kHz (voices_per_core = 1 / (ns x 1e-9 x 44100)), for blocks of
// 64, 256 and 512 frames. Sixteen sustained voices play a looped sample held in memory through a
// zone's crossfading source, at a playback step of 0.917, into a stereo output.
//
// Cases: a bare voice (constant gain and pan), with a volume envelope (AHDSR, sustaining after
// a 10 ms attack and a 100 ms decay), with the envelope and a pitch LFO (step curve kernels),
// with the envelope and the voice filter; mono and stereo sources. Beside them the plain kernel
// loop of the kernel benchmark (linear interpolation over one float array at the same step,
// one output), the reference the figures are compared against in the same run.
// Target: the mono voice with the envelope and pan into stereo at most 2x the plain loop and at
// most 4 ns per voice-sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/buffers.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/lfo_waveforms.h"
#include "voice/memory_sample.h"
#include "voice/voice_list_render.h"
#include "voice/voice.h"
#include "voice/zone_sample.h"

namespace {

using bench_sample::frames;
constexpr float step = 0.917f;
constexpr int voices = 16;
constexpr double rate = 44100.0;

bench_sample::memory_pages& sample(uint32_t channels) {
    static bench_sample::memory_pages mono(1), stereo(2);
    return channels == 1 ? mono : stereo;
}

void report(benchmark::State& state, double voice_samples_per_iteration) {
    const double samples = double(state.iterations()) * voice_samples_per_iteration;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

// The reference: linear interpolation over one float array, wrapping as the loop does.
void plain_kernel_loop(benchmark::State& state) {
    const auto block = int64_t(state.range(0));
    const float* x = sample(1).channel(0);
    std::vector<float> out(static_cast<std::size_t>(block));
    double pos = 0.0;
    for (auto _ : state) {
        bench_sample::plain_loop_block(x, out.data(), block, pos, step, 0.7f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state, double(block));
}

enum extras : unsigned { bare = 0, envelope = 1, pitch_lfo = 2, filter = 4 };

void render_voices(benchmark::State& state, uint32_t channels, unsigned with) {
    const auto block = uint32_t(state.range(0));
    dsp::sampler::zone_sample part(&sample(channels), nullptr, "bench");
    part.set_loop(audio::loop_region(1, 1000, int32_t(frames - 1000), 0, 0));
    dsp::sampler::lfo_dsp_module lfo_module("LFO # 1", 1, dsp::sampler::module_restart_per_note, dsp::waveform_sine, 0,
                                            5.0f, 50.0f, 0.0f, 100.0f, 21, nullptr);
    std::vector<std::unique_ptr<dsp::sampler::voice>> list;
    for (int v = 0; v < voices; ++v) {
        dsp::sampler::voice_settings s;
        s.note = uint8_t(48 + v);
        s.play_mode = dsp::sampler::voice::mode_loop_forward;
        s.loop = part.get_loop();
        s.skip = 997 * v;
        s.pitch_ratio = step;
        s.volume_gain = 0.7f;
        s.pan = 0.3f;
        s.filter_enabled = (with & filter) != 0;
        s.filter_kind = 1;
        s.filter_cutoff = 3000.0f;
        s.filter_resonance = 0.3f;
        auto voice = std::make_unique<dsp::sampler::voice>(s, part);
        if (with & envelope) {
            dsp::modifier::envelope_shape shape;
            shape.attack = 441;
            shape.decay = 4410;
            shape.sustain_level = 0.7f;
            shape.release = 220;
            voice->get_volume_list().add(std::make_unique<dsp::modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0));
        }
        if (with & pitch_lfo)
            voice->get_pitch_list().add(
                dsp::modifier::dsp_lfo_mod::create_for_voice(lfo_module, nullptr, 0, -0.01f, 0.01f, {}));
        list.push_back(std::move(voice));
    }
    bench_voices::render_blocks(state, list, uint32_t(block));
    report(state, double(block) * voices);
}

void mono_bare(benchmark::State& s) { render_voices(s, 1, bare); }
void mono_envelope(benchmark::State& s) { render_voices(s, 1, envelope); }
void mono_envelope_pitch_lfo(benchmark::State& s) { render_voices(s, 1, envelope | pitch_lfo); }
void mono_envelope_filter(benchmark::State& s) { render_voices(s, 1, envelope | filter); }
void stereo_bare(benchmark::State& s) { render_voices(s, 2, bare); }
void stereo_envelope(benchmark::State& s) { render_voices(s, 2, envelope); }
void stereo_envelope_pitch_lfo(benchmark::State& s) { render_voices(s, 2, envelope | pitch_lfo); }
void stereo_envelope_filter(benchmark::State& s) { render_voices(s, 2, envelope | filter); }

#define BLOCKS ->Arg(64)->Arg(256)->Arg(512)
BENCHMARK(plain_kernel_loop) BLOCKS;
BENCHMARK(mono_bare) BLOCKS;
BENCHMARK(mono_envelope) BLOCKS;
BENCHMARK(mono_envelope_pitch_lfo) BLOCKS;
BENCHMARK(mono_envelope_filter) BLOCKS;
BENCHMARK(stereo_bare) BLOCKS;
BENCHMARK(stereo_envelope) BLOCKS;
BENCHMARK(stereo_envelope_pitch_lfo) BLOCKS;
BENCHMARK(stereo_envelope_filter) BLOCKS;

} // namespace
