// One stereo voice through the pitch-and-time renderer in 32-frame blocks (sample source,
// loop, synthesis), beside a plain linear-interpolated read of the same number of frames.
// Compare items_per_second (output frames): the renderer should cost at most eight times the
// plain read.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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
    memory::counted_ptr<elastique::pitch_mark_instance> marks;

    voice_source() {
        const elastique::soloist_pitch_marks_data data(source, 1024, true);
        marks = memory::counted_ptr<elastique::pitch_mark_instance>(new elastique::pitch_mark_instance(data));
    }
};

voice_source& source() {
    static voice_source s;
    return s;
}

void soloist_voice(benchmark::State& state) {
    auto& s = source();
    elastique::soloist voice(s.source, frames, s.marks, int(block), audio::loop_region(1, 0, int32_t(frames), 0, 0),
                             memory::heap_memory::instance());
    voice.set_pitch_factor(float(state.range(0)) / 1000.0f);
    voice.set_time_factor(float(state.range(1)) / 1000.0f);
    voice.set_position(0);
    std::vector<float> out_left(block), out_right(block);
    float* out[] = {out_left.data(), out_right.data()};
    for (auto _ : state) {
        if (!voice.render(out, block)) state.SkipWithError("the looped voice ended");
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void linear_read_voice(benchmark::State& state) { voice_bench::linear_read(state, source()); }

} // namespace

// Arguments: pitch factor and time factor, in thousandths.
BENCHMARK(soloist_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({1000, 1500})->Args({2000, 1000});
BENCHMARK(linear_read_voice)->Args({1000, 1000})->Args({1500, 1000})->Args({750, 1000})->Args({2000, 1000});
