// Pitch-and-time synthesis of one stereo voice in 32-frame blocks, beside a plain linear-
// interpolated read of the same number of frames. Compare items_per_second (output frames):
// the synthesis should cost at most eight times the plain read. A failed call, or output that
// is silent, not finite or far from the input's level, fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pitchtime/analysis.h"
#include "pitchtime/synthesis.h"
#include "voice_tone.h"

namespace {

using voice_bench::block;
using voice_bench::frames;
using voice_bench::rate;

// The bench voice, analysed once.
struct voice_source : voice_bench::stereo_tone {
    platform::pitchtime::pitch_marks marks;
    double input_rms = 0.0;

    voice_source() {
        for (int64_t i = 0; i < frames; ++i) input_rms += double(left[size_t(i)]) * double(left[size_t(i)]);
        input_rms = std::sqrt(input_rms / double(frames));
        platform::pitchtime::analysis a(marks, 2, rate);
        for (int64_t at = 0; at < frames; at += 1024) {
            const float* in[] = {left.data() + at, right.data() + at};
            a.process(in, std::min<int64_t>(1024, frames - at));
        }
        a.finish();
    }
};

const voice_source& source() {
    static const voice_source s;
    return s;
}

// The render loop of a voice: the input read straight out of the source while it lies there,
// copied (with a jump back to the start) only where it runs over the end.
void synthesis_voice(benchmark::State& state) {
    const auto& s = source();
    const float pitch = static_cast<float>(state.range(0)) / 1000.0f;
    const float time = static_cast<float>(state.range(1)) / 1000.0f;
    platform::pitchtime::synthesis syn(&s.marks, block, 2);
    syn.set_pitch_factor(pitch);
    syn.set_time_factor(time);
    syn.set_input_position(0);
    std::vector<float> scratch_left(1 << 16), scratch_right(1 << 16), out_left(block), out_right(block);
    float* out[] = {out_left.data(), out_right.data()};
    int64_t read = 0;
    double energy = 0.0;
    for (auto _ : state) {
        int64_t n = syn.input_frames_needed(block);
        if (n < 0) {
            syn.set_input_position(0);
            read = 0;
            n = syn.input_frames_needed(block);
        }
        bool wrapped = false;
        int status;
        if (read + n <= frames) {
            const float* in[] = {s.left.data() + read, s.right.data() + read};
            status = syn.process(in, n, out);
            read += n;
        } else {
            for (int64_t i = 0; i < n; ++i) {
                scratch_left[static_cast<size_t>(i)] = s.left[static_cast<size_t>(read)];
                scratch_right[static_cast<size_t>(i)] = s.right[static_cast<size_t>(read)];
                if (++read == frames) {
                    read = 0;
                    wrapped = true;
                }
            }
            const float* in[] = {scratch_left.data(), scratch_right.data()};
            status = syn.process(in, n, out);
        }
        if (wrapped || read == frames) {
            read %= frames;
            syn.set_input_position(read);
        }
        if (status != PITCHTIME_OK) state.SkipWithError("synthesis failed");
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
        for (float v : out_left) energy += double(v) * double(v);
    }
    state.SetItemsProcessed(state.iterations() * block);
    const double rms = state.iterations() ? std::sqrt(energy / double(state.iterations() * block)) : 0.0;
    state.counters["out/in_rms"] = rms / s.input_rms;
    if (!std::isfinite(rms) || rms < 0.5 * s.input_rms || rms > 2.0 * s.input_rms)
        state.SkipWithError("the output is silent, not finite or far from the input's level");
}

void linear_read_voice(benchmark::State& state) { voice_bench::linear_read(state, source()); }

} // namespace

// Arguments: pitch factor and time factor, in thousandths.
BENCHMARK(synthesis_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({1000, 1500})->Args({1260, 800})->Args({2000, 1000});
BENCHMARK(linear_read_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({2000, 1000});
