// The voice filter at one, two and three stages, mono and stereo, with a constant cutoff and
// with one that moves every sample (a per-sample modulation curve), against two references run
// on the same blocks in the same run: the filter's four sub-steps per sample written out as
// they were run before (one channel after the other), and a plain direct-form biquad
// low-pass. Items are samples (frames times channels), so the time per item is the time per
// channel-sample.
//
// response_against_sub_steps: the response table of the one step the filter runs against the
// four sub-steps, over 20 Hz - 20 kHz at 44.1, 48 and 96 kHz, for each mode and stage count,
// the worst over cutoff controls 0, 0.25, 0.5, 0.75, 1 and resonances 0, 0.5, 1 (the step worked
// out once per block, and per sample as for a moving cutoff): max_db and max_degrees.
// Targets: the stereo low-pass stage at most a third of a biquad's time per channel-sample;
// the response within 0.1 dB and 1 degree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "../../tests/fx/filters/svf_response.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/voice_filter.h"
#include "noise_block.h"
#include "sweep_modifier.h"

namespace {

constexpr uint32_t block = 256;
constexpr double rate = 44100.0;

namespace svf = dsp::oversampled_svf;
using bench_fx::noise_block;

// A direct-form I biquad low-pass (bilinear transform), one channel.
struct biquad {
    float b0, b1, b2, a1, a2;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    biquad(double hz, double q) {
        const double w = 2 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0 = float((1 - std::cos(w)) / 2 / a0);
        b1 = float((1 - std::cos(w)) / a0);
        b2 = b0;
        a1 = float(-2 * std::cos(w) / a0);
        a2 = float((1 - alpha) / a0);
    }
    void process_adding(float* out, const float* in, uint32_t n, float gain) {
        for (uint32_t i = 0; i < n; ++i) {
            const float x = in[i];
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] += y * gain;
        }
    }
};

struct channels {
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> src;
    std::vector<float*> dst;
    explicit channels(uint32_t count) {
        for (uint32_t c = 0; c < count; ++c) {
            in.push_back(noise_block(block, 7 + c));
            out.emplace_back(block, 0.0f);
        }
        for (uint32_t c = 0; c < count; ++c) {
            src.push_back(in[c].data());
            dst.push_back(out[c].data());
        }
    }
};

void biquad_direct_form(benchmark::State& state) {
    const auto count = uint32_t(state.range(0));
    channels ch(count);
    std::vector<biquad> filters(count, biquad(2000.0, 0.9));
    for (auto _ : state) {
        for (uint32_t c = 0; c < count; ++c) filters[c].process_adding(ch.dst[c], ch.src[c], block, 0.5f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block) * count);
}
BENCHMARK(biquad_direct_form)->Arg(1)->Arg(2);

// The four sub-steps per sample and stage, the state in locals, one channel after the other.
template <int Stages>
void sub_steps(const float* in, float* out, uint32_t n, float f, float q, svf::stage* state, float gain) {
    float low[Stages], band[Stages];
    for (int s = 0; s < Stages; ++s) {
        low[s] = state[s].low;
        band[s] = state[s].band;
    }
    for (uint32_t i = 0; i < n; ++i) {
        float x = svf::finite_or_zero(in[i]);
        for (int s = 0; s < Stages; ++s) {
            float l = low[s], b = band[s];
            for (int k = 0; k < svf::oversampling; ++k) {
                const float h = x - l - q * b;
                b += f * h;
                l += f * b;
            }
            low[s] = l;
            band[s] = b;
            x = l;
        }
        out[i] += x * gain;
    }
    for (int s = 0; s < Stages; ++s) state[s] = {low[s], band[s]};
}

// Low-pass stages as the voice filter ran them before, with its coefficients for control 0.6
// and resonance 0.3.
template <int Stages>
void sub_steps_reference(benchmark::State& state) {
    const auto count = uint32_t(state.range(0));
    channels ch(count);
    std::vector<std::array<svf::stage, 3>> states(count);
    const float f = svf::frequency_coefficient(0.6f, 4 * rate), q = svf::damping(0.3f);
    for (auto _ : state) {
        for (uint32_t c = 0; c < count; ++c) {
            sub_steps<Stages>(ch.src[c], ch.dst[c], block, f, q, states[c].data(), 0.5f);
            svf::flush(states[c].data(), Stages);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block) * count);
}
BENCHMARK(sub_steps_reference<1>)->Arg(1)->Arg(2);
BENCHMARK(sub_steps_reference<2>)->Arg(1)->Arg(2);
BENCHMARK(sub_steps_reference<3>)->Arg(1)->Arg(2);

// Types 0, 3 and 6: one, two and three low-pass stages; moving: a cutoff curve every block.
void run_voice_filter(benchmark::State& state, bool moving) {
    const auto type = int32_t(state.range(0));
    const auto count = uint32_t(state.range(1));
    dsp::sampler::render_buffers ctx(block);
    dsp::sampler::voice_filter filter(type, 0.6, 0.3, rate);
    if (moving) filter.get_cutoff_modifiers().add(std::make_unique<bench_fx::sweep>());
    channels ch(count);
    const std::vector<float> gains(count, 0.5f);
    for (auto _ : state) {
        filter.process_adding_constant_gain(ch.dst.data(), ch.src.data(), block, count, ctx, gains.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block) * count);
}

void voice_filter_stages(benchmark::State& state) { run_voice_filter(state, false); }
void voice_filter_moving_cutoff(benchmark::State& state) { run_voice_filter(state, true); }
BENCHMARK(voice_filter_stages)->ArgsProduct({{0, 3, 6}, {1, 2}});
BENCHMARK(voice_filter_moving_cutoff)->ArgsProduct({{0, 6}, {1, 2}});

// One row of the response table: rate, mode (0 low-pass, 1 high-pass, 2 band-pass), stages.
void response_against_sub_steps(benchmark::State& state) {
    const auto sample_rate = double(state.range(0));
    const auto mode = int32_t(state.range(1));
    const auto stages = int(state.range(2));
    double worst_db = 0, worst_degrees = 0;
    for (auto _ : state) {
        for (float cutoff : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            for (float resonance : {0.0f, 0.5f, 1.0f}) {
                const float f = svf::frequency_coefficient(cutoff, 4 * sample_rate), q = svf::damping(resonance);
                const svf::weights w = svf::weights_of_mode(mode);
                const svf_response::state_space today = svf_response::sub_steps(f, q, w);
                for (bool moving : {false, true}) {
                    const svf_response::state_space step = svf_response::one_step(f, q, w, moving);
                    for (int k = 0; k <= 300; ++k) {
                        const double hz = 20 * std::pow(1000.0, k / 300.0);
                        const svf_response::deviation d =
                            svf_response::deviation_of(svf_response::response(today, hz, sample_rate, stages),
                                                       svf_response::response(step, hz, sample_rate, stages));
                        worst_db = std::max(worst_db, std::fabs(d.db));
                        worst_degrees = std::max(worst_degrees, std::fabs(d.degrees));
                    }
                }
            }
    }
    state.counters["max_db"] = worst_db;
    state.counters["max_degrees"] = worst_degrees;
}
BENCHMARK(response_against_sub_steps)
    ->ArgsProduct({{44100, 48000, 96000}, {0, 1, 2}, {1, 2, 3, 4, 5, 6}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
