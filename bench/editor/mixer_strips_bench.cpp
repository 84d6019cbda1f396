// The mixer page's strip row over 63 channels (48 layer, 8 custom, 6 bus and the plug-in's
// stereo output, each layer channel sending to a bus): the rebuild that every group or show change causes, and an
// idle pass with every visible meter moving, against a full redraw of the 898 x 765 frame in the
// same run. Targets: the rebuild at most one full redraw, the metering idle pass at most a
// quarter of one.
#include <cmath>
#include <vector>

#include "editor/core/main_view.h"
#include "editor/mixer/channel_edit_view.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "open_editor_bench.h"

namespace {

constexpr int32_t mixer_page = 6;

void mixer_bench_layer(dsp::sampler::layer_audio&) {}

// The instance's first layer, 47 more, the custom channels and buses, and the sends; the mixer
// page shown.
editor_bench::open_editor_instance& mixer_shared() {
    static editor_bench::open_editor_instance i("oberlune-mixer-bench-", mixer_bench_layer);
    static bool filled = false;
    if (!filled && i.editor->is_editor_open()) {
        filled = true;
        sampler_engine& engine = i.plugin->get_engine();
        dsp::sampler::layer_audio* first = lookup_selected_layer(engine);
        for (int32_t n = 1; n < 48; ++n) engine.new_layer();
        // The page shows the one selected layer's values beside the strips.
        engine.get_project().get_selected_multi().deselect_all_layers();
        if (first) first->set_selected(true);
        dsp::mixer::mixer& m = engine.get_project().get_mixer();
        const dsp::sampler::audio_channel_info stereo(1);
        for (int32_t n = 0; n < 8; ++n) m.add_custom_channel(stereo);
        std::vector<int32_t> buses;
        for (int32_t n = 0; n < 6; ++n) buses.push_back(m.add_bus(stereo));
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(m.get_lock());
            int32_t k = 0;
            m.for_each_channel_held([&](dsp::mixer::channel& c) {
                if (c.get_kind() != dsp::mixer::channel::kind_layer) return;
                dsp::sampler::smoothed_volume_init(c.get_send(0), buses[std::size_t(k++ % 6)], 0, -6.0f);
            });
        }
        i.editor->main_view->set_page(mixer_page);
        for (int settle = 0; settle < 5; ++settle) i.editor->idle();
    }
    return i;
}

dsp::mixer::mixer& bench_mixer(editor_bench::open_editor_instance& i) {
    return i.plugin->get_engine().get_project().get_mixer();
}

void BM_mixer_rebuild(benchmark::State& state) {
    editor_bench::open_editor_instance& i = mixer_shared();
    if (!i.ready(state)) return;
    VST::quendel::channel_edit_view* row = i.editor->channel_strips;
    if (!row) {
        state.SkipWithError("no strip row");
        return;
    }
    for (auto _ : state) row->set_mixer(&bench_mixer(i));
    // 1 + 63 per folded strip: the strips the row holds.
    state.counters["strips"] = double(row->content_width() - 1) / 63.0;
}
BENCHMARK(BM_mixer_rebuild)->Unit(benchmark::kMicrosecond);

// Every channel's meters take a new level (what the blocks do between two idle passes), then
// the editor's idle pass redraws what moved.
void BM_mixer_metering_idle(benchmark::State& state) {
    editor_bench::open_editor_instance& i = mixer_shared();
    if (!i.ready(state)) return;
    dsp::mixer::mixer& m = bench_mixer(i);
    float phase = 0.0f;
    for (auto _ : state) {
        phase += 0.37f;
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(m.get_lock());
            int32_t n = 0;
            m.for_each_channel_held([&](dsp::mixer::channel& c) {
                const float level = 0.5f + 0.45f * std::sin(phase + 0.1f * float(n++));
                for (int32_t k = 0; k < c.get_channel_count(); ++k)
                    // Stands for the block's metering, which writes the same fields.
                    const_cast<audio::level_meter&>(c.get_meter(k)).set_level(level);
            });
        }
        i.editor->idle();
    }
}
BENCHMARK(BM_mixer_metering_idle)->Unit(benchmark::kMicrosecond);

void BM_full_redraw_reference(benchmark::State& state) { mixer_shared().full_redraw(state); }
BENCHMARK(BM_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
