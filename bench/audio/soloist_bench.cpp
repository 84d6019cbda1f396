// One stereo voice through the pitch-and-time renderer in 32-frame blocks (sample source,
// loop, synthesis), beside a plain linear-interpolated read of the same number of frames.
// Compare items_per_second (output frames): the renderer should cost at most eight times the
// plain read. The synthesis comes from a pool made for the 32-frame blocks measured, taken as
// the audio thread takes it; a voice without one, a failed render, or output that is silent,
// not finite or far from the input's level fails the benchmark instead of looking fast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/pitchtime/elastique_error.h"
#include "audio/pitchtime/soloist.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "voice_tone.h"

namespace {

using voice_bench::block;
using voice_bench::frames;

// The bench voice as a sample source, analysed once, looped whole.
struct voice_source : voice_bench::stereo_tone {
    float* channels[2] = {left.data(), right.data()};
    audio::static_buffer_sample_source source{channels, frames, 2, 0, voice_bench::rate};
    // Pooled syntheses for the block size measured.
    elastique::synthesis_context context{elastique::kit::ours(), false, int(block)};
    memory::counted_ptr<elastique::pitch_mark_instance> marks;
    double input_rms = 0.0;

    voice_source() {
        const elastique::soloist_pitch_marks_data data(source, 1024, true);
        marks = memory::counted_ptr<elastique::pitch_mark_instance>(new elastique::pitch_mark_instance(data, 2, context));
        for (int64_t i = 0; i < frames; ++i) input_rms += double(left[size_t(i)]) * double(left[size_t(i)]);
        input_rms = std::sqrt(input_rms / double(frames));
    }
};

voice_source& source() {
    static voice_source s;
    return s;
}

void soloist_voice(benchmark::State& state) {
    auto& s = source();
    elastique::soloist voice(s.source, frames, s.marks, int(block), audio::loop_region(1, 0, int32_t(frames), 0, 0),
                             memory::heap_memory::instance(), s.context, elastique::on_empty_pool::fail_soft);
    if (!voice.has_synthesis()) {
        state.SkipWithError("no pooled synthesis for the voice");
        return;
    }
    voice.set_pitch_factor(float(state.range(0)) / 1000.0f);
    voice.set_time_factor(float(state.range(1)) / 1000.0f);
    voice.set_position(0);
    std::vector<float> out_left(block), out_right(block);
    float* out[] = {out_left.data(), out_right.data()};
    double energy = 0.0;
    int64_t rendered = 0;
    for (auto _ : state) {
        try {
            if (!voice.render(out, block)) state.SkipWithError("the looped voice ended");
        } catch (const elastique::error::elastique_error& e) {
            state.SkipWithError(e.what());
        }
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
        // Cheap beside the render: a running sum of the output's energy.
        for (float v : out_left) energy += double(v) * double(v);
        rendered += block;
    }
    state.SetItemsProcessed(state.iterations() * block);
    const double rms = rendered ? std::sqrt(energy / double(rendered)) : 0.0;
    state.counters["out/in_rms"] = rms / s.input_rms;
    if (!std::isfinite(rms) || rms < 0.5 * s.input_rms || rms > 2.0 * s.input_rms)
        state.SkipWithError("the output is silent, not finite or far from the input's level");
}

void linear_read_voice(benchmark::State& state) { voice_bench::linear_read(state, source()); }

} // namespace

// Arguments: pitch factor and time factor, in thousandths.
BENCHMARK(soloist_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({1000, 1500})->Args({2000, 1000});
BENCHMARK(linear_read_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({2000, 1000});
