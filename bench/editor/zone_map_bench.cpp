// The zone map of a layer with 2048 zones (128 keys x 8 velocity layers x 2 sections, half of
// them with crossfades): one redraw at zoom steps 0 and 3/4, and one drag step moving the 512
// selected zones (with the zone page's refresh it asks for), against a full redraw of the
// 898 x 765 frame in the same run. The targets: a map redraw at most half a full redraw, a drag
// step at most a quarter, so that dragging stays fluid.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "editor/mapping/zone_editor.h"
#include "engine/layer/layer_audio.h"
#include "gui/draw_context.h"
#include "open_editor_bench.h"
#include "voice/keygroup.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace {

void zone_map_bench_fill(dsp::sampler::layer_audio& layer) {
    int32_t sections[2] = {};
    for (int32_t& id : sections) {
        dsp::sampler::keygroup_settings s;
        s.name = "bench section";
        id = layer.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        layer.find_section(id)->set_flag(dsp::sampler::keygroup::flag_shown, true);
    }
    int32_t n = 0;
    for (int32_t key = 0; key < 128; ++key)
        for (int32_t v = 0; v < 8; ++v)
            for (int32_t section : sections) {
                dsp::sampler::zone_settings s;
                s.section_id = section;
                s.key_low = key;
                s.key_high = key;
                s.root_key = key;
                s.velocity_low = v * 16;
                s.velocity_high = v * 16 + 15;
                if (n % 2 == 0) {
                    s.fade_high = v < 7 ? 6 : 0;
                    s.fade_low = v > 0 ? 6 : 0;
                }
                // A quarter selected: the keys 32 to 63.
                s.flags = key >= 32 && key < 64 ? dsp::sampler::zone::flag_selected : 0;
                layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "bench")));
                ++n;
            }
}

editor_bench::open_editor_instance& zone_map_shared() {
    static editor_bench::open_editor_instance i("oberlune-zone-map-bench-", zone_map_bench_fill);
    return i;
}

VST::quendel::zone_editor* zone_map_of(editor_bench::open_editor_instance& i, benchmark::State& state) {
    if (!i.ready(state)) return nullptr;
    auto* map = i.editor->control_as<VST::quendel::zone_editor>(-28);
    if (!map) state.SkipWithError("no zone map at -28");
    return map;
}

void BM_zone_map_redraw(benchmark::State& state) {
    editor_bench::open_editor_instance& i = zone_map_shared();
    VST::quendel::zone_editor* map = zone_map_of(i, state);
    if (!map) return;
    map->reset_zoom();
    for (int64_t k = 0; k < state.range(0); ++k) map->zoom_keys_in();
    for (int64_t v = 0; v < state.range(1); ++v) map->zoom_velocities_in();
    map->set_key_offset(40);
    platform::gui::COffscreenContext target(898, 765);
    for (auto _ : state) map->draw(&target);
    map->reset_zoom();
}
BENCHMARK(BM_zone_map_redraw)->Args({0, 0})->Args({3, 4})->Unit(benchmark::kMicrosecond);

// One step of a move of the 512 selected zones, back and forth by one key.
void BM_zone_map_drag_step(benchmark::State& state) {
    editor_bench::open_editor_instance& i = zone_map_shared();
    VST::quendel::zone_editor* map = zone_map_of(i, state);
    if (!map) return;
    map->reset_zoom();
    map->set_key_offset(30);
    map->set_velocity_offset(0);
    const platform::gui::CRect r = map->getViewSize();
    // Inside key 40 (a selected zone), away from its borders.
    platform::gui::CPoint press(r.left + (40 - 30) * 10 + 5, r.top + 40);
    const int32_t held = platform::gui::kLButton;
    map->onMouseDown(press, held);
    dsp::sampler::layer_audio* layer = map->get_layer();
    const int32_t changes_before = layer ? layer->get_zone_change_count() : 0;
    bool right = true;
    for (auto _ : state) {
        platform::gui::CPoint to(press.x + (right ? 10 : 0), press.y);
        map->onMouseMoved(to, held);
        right = !right;
    }
    // One write of the zones per step shows that every step moved them.
    if (layer)
        state.counters["writes_per_step"] =
            double(layer->get_zone_change_count() - changes_before) / double(std::max<int64_t>(state.iterations(), 1));
    map->onMouseUp(press, held);
}
BENCHMARK(BM_zone_map_drag_step)->Unit(benchmark::kMicrosecond);

void BM_zone_map_full_redraw_reference(benchmark::State& state) { zone_map_shared().full_redraw(state); }
BENCHMARK(BM_zone_map_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
