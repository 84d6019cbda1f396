// One drag step of the zone volume display over 2000 selected zones that all differ (each
// zone moved from its drag copy by the same offset), against a full redraw of the 898 x 765
// frame in the same run. The target: at most a quarter of a full redraw, so that a relative
// drag stays fluid.
#include <algorithm>
#include <cstdint>

#include "gui/control.h"
#include "open_editor_bench.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace {

constexpr int32_t zone_drag_bench_zones = 2000;
constexpr int32_t zone_drag_bench_volume_tag = -39;

void zone_drag_bench_fill(dsp::sampler::layer_audio& layer) {
    for (int32_t z = 0; z < zone_drag_bench_zones; ++z) {
        dsp::sampler::zone_settings s;
        s.root_key = z % 128;
        s.key_low = z % 100;
        s.key_high = std::min(127, z % 100 + 1 + z % 20);
        s.velocity_low = z % 60;
        s.velocity_high = 64 + z % 60;
        s.volume_db = -float(z % 50);
        s.pan = float(z % 200) - 100.0f;
        s.flags = dsp::sampler::zone::flag_selected;
        layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "bench")));
    }
}

editor_bench::open_editor_instance& zone_drag_shared() {
    static editor_bench::open_editor_instance i("oberlune-zone-drag-bench-", zone_drag_bench_fill);
    return i;
}

void BM_zone_volume_drag_step(benchmark::State& state) {
    editor_bench::open_editor_instance& i = zone_drag_shared();
    if (!i.ready(state)) return;
    // The zone page after the selection (the display in its multi-edit state), then the press
    // that takes the drag copies.
    i.editor->message(0x10000, nullptr);
    i.editor->message(0x10004, nullptr);
    auto* volume = i.editor->control_as<platform::gui::CControl>(zone_drag_bench_volume_tag);
    if (!volume) {
        state.SkipWithError("no zone volume display");
        return;
    }
    // A step that moves nothing would measure nothing: the second zone must move by it.
    dsp::sampler::layer_audio* layer = lookup_selected_layer(i.plugin->get_engine());
    const float before = layer->get_zones().at(1)->volume().get_db();
    volume->setValue(0.51f);
    i.editor->valueChanged(nullptr, volume);
    if (layer->get_zones().at(1)->volume().get_db() == before) {
        state.SkipWithError("the drag step moved no zone");
        return;
    }
    float v = 0.5f;
    for (auto _ : state) {
        // Up and down by a step, as a drag does.
        v = v > 0.5f ? 0.49f : 0.51f;
        volume->setValue(v);
        i.editor->valueChanged(nullptr, volume);
    }
}
BENCHMARK(BM_zone_volume_drag_step)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_zone_drag_full_redraw_reference(benchmark::State& state) { zone_drag_shared().full_redraw(state); }
BENCHMARK(BM_zone_drag_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
