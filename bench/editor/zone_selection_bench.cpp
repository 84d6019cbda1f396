// The zone selection event with 2000 zones selected whose every field differs (a rubber band
// over a whole layer), against a full redraw of the 898 x 765 frame in the same run. The
// target: at most one full redraw, so that a rubber-band selection stays fluid.
#include <algorithm>
#include <cstdint>

#include "open_editor_bench.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace {

constexpr int32_t selection_bench_zones = 2000;

// Every zone selected, every compared field different from the first zone's.
void selection_bench_fill(dsp::sampler::layer_audio& layer) {
    for (int32_t z = 0; z < selection_bench_zones; ++z) {
        dsp::sampler::zone_settings s;
        s.root_key = z % 128;
        s.key_low = z % 100;
        s.key_high = std::min(127, z % 100 + 1 + z % 20);
        s.velocity_low = z % 60;
        s.velocity_high = 64 + z % 60;
        s.volume_db = -float(z % 50);
        s.pan = float(z % 200) - 100.0f;
        s.pitch = float(z % 40) * 0.25f;
        s.fade_high = z % 30;
        s.fade_low = z % 25;
        s.fade_high_curve = float(z % 90);
        s.fade_low_curve = -float(z % 90);
        s.flags = dsp::sampler::zone::flag_selected;
        dsp::sampler::zone made(s, dsp::sampler::zone_sample(nullptr, nullptr, "bench"));
        made.sample().tempo().set(float(60 + z % 100));
        layer.add_zone(made);
    }
}

editor_bench::open_editor_instance& selection_shared() {
    static editor_bench::open_editor_instance i("oberlune-zone-selection-bench-", selection_bench_fill);
    return i;
}

void BM_zone_selection_event(benchmark::State& state) {
    editor_bench::open_editor_instance& i = selection_shared();
    if (!i.ready(state)) return;
    for (auto _ : state) i.editor->message(0x10000, nullptr);
}
BENCHMARK(BM_zone_selection_event)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_selection_full_redraw_reference(benchmark::State& state) { selection_shared().full_redraw(state); }
BENCHMARK(BM_selection_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
