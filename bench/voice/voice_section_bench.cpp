// A realistic section as one core renders it at 96 kHz in blocks of 128 frames: 64 sustained
// voices of a stereo sample (44.1 kHz, handed out in pages as the stream hands them) on keys
// 48..79, each with a volume envelope (AHDSR, sustaining after a 10 ms attack and a 100 ms
// decay), an LFO to pitch, the velocity folded into its gain and its filter cutoff at note-on
// (as a section's velocity assignments are), and the voice filter, a 2-pole low-pass at
// resonance 0.3. Reported: ns per voice-sample (ns_per_voice_sample) and the voices one core
// renders in real time (voices_per_core = 1 / (ns x 1e-9 x 96000)).
//
// Cases: the section; the same without the filter (what the rest of the voice costs); with the
// 4-pole and the 6-pole low-pass; and with a second LFO to the cutoff, so that the filter's
// coefficients move with every sample.
// Target: the section at least 400 voices per core.
#include <benchmark/benchmark.h>

#include <cmath>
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

constexpr uint32_t block = 128;
constexpr double rate = 96000.0;
constexpr int voices = 64;
constexpr double source_rate = 44100.0;

bench_sample::memory_pages& stereo_sample() {
    static bench_sample::memory_pages stereo(2);
    return stereo;
}

enum class filter_setup { none, two_pole, four_pole, six_pole, two_pole_cutoff_lfo };

void render_section(benchmark::State& state, filter_setup filter) {
    dsp::sampler::zone_sample part(&stereo_sample(), nullptr, "section");
    part.set_loop(audio::loop_region(1, 1000, int32_t(bench_sample::frames - 1000), 0, 0));
    dsp::sampler::lfo_dsp_module vibrato("LFO # 1", 1, dsp::sampler::module_restart_per_note, dsp::waveform_sine, 0,
                                         5.0f, 50.0f, 0.0f, 100.0f, 21, nullptr);
    dsp::sampler::lfo_dsp_module sweep("LFO # 2", 2, dsp::sampler::module_restart_per_note, dsp::waveform_triangle, 0,
                                       0.7f, 50.0f, 0.0f, 100.0f, 21, nullptr);
    vibrato.set_sample_rate(float(rate));
    sweep.set_sample_rate(float(rate));
    const int32_t kind = filter == filter_setup::four_pole ? 3 : filter == filter_setup::six_pole ? 6 : 0;

    std::vector<std::unique_ptr<dsp::sampler::voice>> list;
    for (int v = 0; v < voices; ++v) {
        const int key = 48 + v % 32;
        const int velocity = 40 + (v * 37) % 88;
        const float touch = float(velocity) / 127.0f;
        dsp::sampler::voice_settings s;
        s.note = uint8_t(key);
        s.velocity = uint8_t(velocity);
        s.play_mode = dsp::sampler::voice::mode_loop_forward;
        s.loop = part.get_loop();
        s.skip = 997 * v;
        s.pitch_ratio = float(source_rate / rate * std::exp2(double(key - 60) / 12.0));
        s.rate_factor = float(source_rate / rate);
        // Velocity to volume and to the cutoff, evaluated once at the note.
        s.volume_gain = 0.5f * touch * touch;
        s.pan = float(v % 7 - 3) * 0.1f;
        s.filter_enabled = filter != filter_setup::none;
        s.filter_kind = kind;
        s.filter_cutoff = 0.45f + 0.35f * touch;
        s.filter_resonance = 0.3f;
        s.filter_sample_rate = float(rate);
        auto voice = std::make_unique<dsp::sampler::voice>(s, part);
        dsp::modifier::envelope_shape shape;
        shape.attack = uint64_t(0.01 * rate);
        shape.decay = uint64_t(0.1 * rate);
        shape.sustain_level = 0.7f;
        shape.release = uint64_t(0.2 * rate);
        voice->get_volume_list().add(std::make_unique<dsp::modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0));
        voice->get_pitch_list().add(dsp::modifier::dsp_lfo_mod::create_for_voice(vibrato, nullptr, 0, -0.01f, 0.01f, {}));
        if (filter == filter_setup::two_pole_cutoff_lfo)
            voice->get_filter().get_cutoff_modifiers().add(
                dsp::modifier::dsp_lfo_mod::create_for_voice(sweep, nullptr, 0, -0.15f, 0.15f, {}));
        list.push_back(std::move(voice));
    }
    bench_voices::render_blocks(state, list, uint32_t(block));
    const double samples = double(state.iterations()) * double(block) * voices;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

void section(benchmark::State& s) { render_section(s, filter_setup::two_pole); }
void section_without_filter(benchmark::State& s) { render_section(s, filter_setup::none); }
void section_four_pole(benchmark::State& s) { render_section(s, filter_setup::four_pole); }
void section_six_pole(benchmark::State& s) { render_section(s, filter_setup::six_pole); }
void section_cutoff_lfo(benchmark::State& s) { render_section(s, filter_setup::two_pole_cutoff_lfo); }

BENCHMARK(section);
BENCHMARK(section_without_filter);
BENCHMARK(section_four_pole);
BENCHMARK(section_six_pole);
BENCHMARK(section_cutoff_lfo);

} // namespace
