// The full update of the whole editor for a layer of 64 sections and 512 zones with named
// custom controls (what a program change shows), against a full redraw of the 898 x 765 frame
// in the same run. The target: at most one full redraw, so that a new program shows without a
// visible pause.
#include <memory>
#include <string>

#include "modulation/midi_region_ex.h"
#include "open_editor_bench.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace {

std::string update_bench_name(const char* prefix, long long n) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%lld", prefix, n);
    return text;
}

// 64 sections of 8 zones each, two sections selected for editing, 128 named custom controls.
void fill_layer(dsp::sampler::layer_audio& layer) {
    for (int32_t s = 1; s <= 64; ++s) {
        dsp::sampler::keygroup_settings settings;
        settings.id = s;
        settings.name = update_bench_name("section ", s);
        layer.add_keygroup_keeping_id(std::make_unique<dsp::sampler::keygroup>(settings));
        for (int32_t z = 0; z < 8; ++z) {
            dsp::sampler::zone_settings keys;
            keys.section_id = s;
            keys.key_low = (s * 8 + z) % 128;
            keys.key_high = keys.key_low;
            keys.root_key = keys.key_low;
            layer.add_zone(dsp::sampler::zone(keys, midi::midi_region_ex(), nullptr));
        }
    }
    for (int32_t s : {1, 2}) layer.get_sections().find_by_id(s)->set_flag(dsp::sampler::keygroup::flag_edit_selected, true);
    for (int32_t k = 0; k < dsp::sampler::layer_audio::custom_control_count; ++k)
        layer.set_custom_control_name(k, update_bench_name("control ", k));
}

editor_bench::open_editor_instance& update_shared() {
    static editor_bench::open_editor_instance i("oberlune-update-bench-", fill_layer);
    return i;
}

void BM_full_gui_update(benchmark::State& state) {
    editor_bench::open_editor_instance& i = update_shared();
    if (!i.ready(state)) return;
    for (auto _ : state) i.editor->full_gui_update();
}
BENCHMARK(BM_full_gui_update)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_full_redraw_reference(benchmark::State& state) { update_shared().full_redraw(state); }
BENCHMARK(BM_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
